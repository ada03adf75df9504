// The preview's row views on Qt's offscreen platform.
#include "panel/preview/PreviewRowView.h"

#include "panel/widgets/PanelPalette.h"
#include "panel/preview/ElidedLabel.h"
#include "panel/preview/PreviewCheckboxView.h"
#include "panel/preview/PreviewEditTextField.h"
#include "panel/preview/PreviewRowsView.h"
#include "panel/preview/SpinnerView.h"
#include "support/QtTestPrinters.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Each call makes a fresh id, so a model row never carries the id the fixture bound. The tests
// still expect "id" in the reports after apply, which shows that apply leaves the bound id alone.
PreviewPanelViewModel::Row modelRow(const QString& value, bool isEnabled = true, bool animate = false)
{
    PreviewPanelViewModel::Row row;
    row.id = QUuid::createUuid();
    row.label = QStringLiteral("Email");
    row.value = value;
    row.isEnabled = isEnabled;
    row.shouldAnimateValue = animate;
    return row;
}

// A row in a shown window, 378 wide as in the preview, recording what it reports.
class PreviewRowTest : public ::testing::Test {
protected:
    PreviewRowTest()
    {
        // The row spans x 8 to 385 and y 4 to 35, so it lies wholly inside the window and a click
        // on its far edge still lands on it.
        window.resize(400, 60);
        row = new PreviewRowView(&window);
        row->setGeometry(8, 4, 378, PreviewRowView::rowHeight);
        row->bindPreviewItem(id, QStringLiteral("Email"));
        // Both places are filled by one arg call, so a value that itself contains %1 is recorded
        // as it is.
        QObject::connect(row, &PreviewRowView::valueChanged, [this](const QUuid& reported, const QString& value) {
            reports << QStringLiteral("value %1 %2").arg(reported == id ? "id" : "other", value);
        });
        QObject::connect(row, &PreviewRowView::toggled, [this](const QUuid& reported, bool checked) {
            reports << QStringLiteral("toggle %1 %2").arg(reported == id ? "id" : "other", checked ? "on" : "off");
        });
        // isVisible is true only for children of a shown window, and windowHandle, which the click
        // helpers need, is null until the native window exists.
        window.show();
        QApplication::processEvents();
    }
    // The window is hidden while id and reports are still alive. They are declared after it and so
    // are destroyed before it.
    ~PreviewRowTest() override { window.hide(); }

    // The key goes straight to the editor, so the tests do not depend on which widget has the
    // focus.
    void key(Qt::Key key) { QTest::keyClick(row->editField, key); }
    // geometry is relative to the parent, so this gives a point of the row only for the row's
    // direct children.
    QPoint centreOf(QWidget* view) const { return view->geometry().center(); }
    QPoint inWindow(const QPoint& rowPoint) const { return row->mapTo(&window, rowPoint); }
    // A click at a point of the row, as the window system delivers it to the window around it.
    void click(const QPoint& rowPoint) { QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, inWindow(rowPoint)); }
    void doubleClick(const QPoint& rowPoint)
    {
        QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, inWindow(rowPoint));
    }

    testsupport::FakeEnvironment environment;
    QWidget window;
    // Owned by window as its Qt child, so the fixture does not delete it.
    PreviewRowView* row = nullptr;
    const QUuid id = QUuid::createUuid();
    QStringList reports;
};

} // namespace

// The layout runs from both ends of the 378 pixels: the label takes 0 to 117 and the checkbox 358
// to 377, and with a gap of 10 on each side the value gets 128 to 347, which is 220 wide.
TEST_F(PreviewRowTest, TheRowsParts)
{
    EXPECT_EQ(row->labelField->geometry(), QRect(0, 0, 118, 32));
    EXPECT_EQ(row->valueClipView->geometry(), QRect(128, 0, 378 - 20 - 10 - 128, 32));
    // The editor is 26 high in a row of 32, which leaves 3 above and below.
    EXPECT_EQ(row->editField->geometry(), QRect(128, 3, 378 - 20 - 10 - 128, 26));
    EXPECT_EQ(row->checkbox->geometry(), QRect(358, 6, 20, 20));
    EXPECT_EQ(row->loadingIndicator->geometry().size(), QSize(18, 18));
    EXPECT_EQ(row->loadingIndicator->geometry().center(), row->checkbox->geometry().center());
    // At 24 wide around the same centre, the label runs from 356 to 379, two pixels past the
    // checkbox on either side.
    EXPECT_EQ(row->pendingLabel->geometry().size(), QSize(24, 20));
    EXPECT_EQ(row->pendingLabel->geometry().center(), row->checkbox->geometry().center());
    EXPECT_EQ(row->pendingLabel->text(), "•••");
    EXPECT_EQ(row->checkbox->toolTip(), "Toggle value / edit this field");
    EXPECT_TRUE(row->editField->isHidden());
    EXPECT_EQ(row->labelField->font().pixelSize(), 12);
    EXPECT_TRUE(row->labelField->font().bold());

    // text would still return the whole string; shownText is what was cut to the label's 118
    // pixels, and it must end in the ellipsis.
    row->labelField->setText("A label far too long to be shown whole in one hundred and eighteen points");
    EXPECT_TRUE(row->labelField->shownText().endsWith(QStringLiteral("…")));
}

// Loading and pending share the dimmed look and differ only in what stands in the checkbox's
// place: the spinner or the dots. The mark sets the text colours independently of the busy state.
TEST_F(PreviewRowTest, CheckedAndBusyLooks)
{
    struct Case {
        const char* name;
        bool checked;
        bool loading;
        bool pending;
        bool checkboxShown;
        double checkboxAlpha;
        double valueOpacity;
        QColor labelColour;
    };
    const std::vector<Case> cases = {
        {"checked", true, false, false, true, 1.0, 1.0, PanelPalette::white()},
        {"unchecked: the ring dims, the checkbox stays opaque", false, false, false, true, 1.0, 1.0,
         PanelPalette::softWhite()},
        {"loading", true, true, false, false, 0.38, 0.6, PanelPalette::white()},
        {"pending", true, false, true, false, 0.38, 0.6, PanelPalette::white()},
    };
    // One row serves all the cases, so each sets value, mark and status anew and inherits nothing
    // from the case before. The value is set without animation, as a slide would change
    // valueOpacity too.
    for (const Case& testCase : cases) {
        row->setDisplayValue("ann@example.org", false);
        row->setChecked(testCase.checked);
        row->setStatus(testCase.loading, testCase.pending);
        EXPECT_EQ(row->checkbox->isVisible(), testCase.checkboxShown) << testCase.name;
        EXPECT_EQ(row->checkbox->isInteractable, testCase.checkboxShown) << testCase.name;
        EXPECT_DOUBLE_EQ(row->checkbox->alpha, testCase.checkboxAlpha) << testCase.name;
        EXPECT_DOUBLE_EQ(row->valueOpacity(), testCase.valueOpacity) << testCase.name;
        EXPECT_EQ(row->loadingIndicator->isVisible(), testCase.loading) << testCase.name;
        EXPECT_EQ(row->loadingIndicator->isAnimating(), testCase.loading) << testCase.name;
        EXPECT_EQ(row->pendingLabel->isVisible(), testCase.pending) << testCase.name;
        EXPECT_EQ(row->labelField->palette().color(QPalette::WindowText), testCase.labelColour) << testCase.name;
        // QColor stores alpha as an integer, so 0.82 and 0.56 do not come back exactly.
        EXPECT_NEAR(row->valueField->palette().color(QPalette::WindowText).alphaF(), testCase.checked ? 0.82 : 0.56,
                    0.01)
            << testCase.name;
    }
}

TEST_F(PreviewRowTest, AValueSlidesInOnlyWhenItFirstAppears)
{
    // An empty value has nothing to slide, even when animation is asked for.
    row->setDisplayValue("", true);
    EXPECT_FALSE(row->isSlidingIn());
    row->setDisplayValue(" Ann\n Lee ", false);
    EXPECT_FALSE(row->isSlidingIn()) << "not animated";
    // Runs of blanks and line breaks become one space and the ends are trimmed, so the value fits
    // on one line.
    EXPECT_EQ(row->valueField->text(), "Ann Lee");

    // The fixture's row already shows a value by now, and only a row that showed nothing slides.
    // This one is a local with window as its parent; it goes first and takes itself off the
    // window.
    PreviewRowView fresh(&window);
    fresh.setDisplayValue("", false);
    fresh.setDisplayValue("Ann", true);
    EXPECT_TRUE(fresh.isSlidingIn()) << "a value arriving for a row that showed nothing";
    EXPECT_LT(fresh.valueOpacity(), 0.5);
    EXPECT_GT(fresh.valueField->x(), 20) << "from the right";
    // qWaitFor keeps the event loop running while it polls, so the slide can finish. The two
    // seconds are a limit, not a delay.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !fresh.isSlidingIn(); }, 2000));
    EXPECT_EQ(fresh.valueField->x(), 0);
    EXPECT_DOUBLE_EQ(fresh.valueOpacity(), 1.0);

    fresh.setDisplayValue("Ann", true);
    EXPECT_FALSE(fresh.isSlidingIn()) << "the same value applied again";
    fresh.setDisplayValue("Bob", true);
    EXPECT_FALSE(fresh.isSlidingIn()) << "a value replacing another";
}

// Follows one edit from start to commit. Opening the editor unchecks the row and reports that at
// once; the commit reports the value before the mark, so a listener has the new text when the row
// is checked again.
TEST_F(PreviewRowTest, EditingUnchecksAndCommittingReportsTheValueThenTheMark)
{
    row->apply(modelRow("old"));
    row->beginEditing();
    EXPECT_TRUE(row->isEditing);
    EXPECT_FALSE(row->isChecked());
    EXPECT_EQ(reports, QStringList{"toggle id off"});
    EXPECT_TRUE(row->editField->isVisible());
    EXPECT_EQ(row->editField->selectedText(), "old");

    // While editing, new values and marks from the model wait; the status still follows.
    PreviewPanelViewModel::Row later = modelRow("from the model", true);
    later.isLoading = true;
    row->apply(later);
    EXPECT_EQ(row->editField->text(), "old");
    EXPECT_FALSE(row->isChecked());
    EXPECT_TRUE(row->loadingIndicator->isVisible());
    // Ends the busy state that apply let through, so the commit below runs on an idle row.
    row->setStatus(false, false);

    reports.clear();
    // The typed text is tidied as a displayed value is: "  new \n value " is both reported and
    // shown as "new value".
    row->editField->setText("  new \n value ");
    key(Qt::Key_Return);
    EXPECT_FALSE(row->isEditing);
    EXPECT_EQ(reports, (QStringList{"value id new value", "toggle id on"}));
    EXPECT_EQ(row->valueField->text(), "new value");
    EXPECT_TRUE(row->isChecked());
}

TEST_F(PreviewRowTest, TheKeysThatEndAnEdit)
{
    struct Case {
        const char* name;
        QString typed;
        Qt::Key key;
        // What is reported after the key alone. A blank value gives "value id " with a trailing
        // space, because the second place of the pattern is filled with nothing.
        QStringList reports;
        QString shown;
        bool checked;
    };
    const std::vector<Case> cases = {
        {"Return commits", "typed", Qt::Key_Return, {"value id typed", "toggle id on"}, "typed", true},
        {"Tab commits", "tabbed", Qt::Key_Tab, {"value id tabbed", "toggle id on"}, "tabbed", true},
        {"a blank value unchecks", "   ", Qt::Key_Return, {"value id ", "toggle id off"}, "", false},
        {"Escape puts the value back and reports only its mark", "discarded", Qt::Key_Escape, {"toggle id on"},
         "kept", true},
    };
    for (const Case& testCase : cases) {
        // The previous case has ended its edit, so apply is not held back and puts "kept" in place
        // again.
        row->apply(modelRow("kept"));
        row->beginEditing();
        row->editField->setText(testCase.typed);
        // beginEditing has just reported "toggle id off", which is not part of what the key
        // causes.
        reports.clear();
        key(testCase.key);
        EXPECT_FALSE(row->isEditing) << testCase.name;
        EXPECT_EQ(reports, testCase.reports) << testCase.name;
        EXPECT_EQ(row->valueField->text(), testCase.shown) << testCase.name;
        EXPECT_EQ(row->isChecked(), testCase.checked) << testCase.name;
    }
}

// After Escape the mark follows the value put back, not the mark from before the edit: modelRow
// gives isEnabled as true, yet the blank row ends unchecked.
TEST_F(PreviewRowTest, EscapeOnABlankRowReportsItUnchecked)
{
    row->apply(modelRow(""));
    row->beginEditing();
    row->editField->setText("something");
    reports.clear();
    key(Qt::Key_Escape);
    EXPECT_EQ(reports, QStringList{"toggle id off"});
}

TEST_F(PreviewRowTest, TheCheckboxOpensTheEditorAndCommitsItNeverFlipsTheMarkByItself)
{
    row->apply(modelRow("value"));
    const QPoint box = centreOf(row->checkbox);
    click(box);
    EXPECT_TRUE(row->isEditing) << "the first click opens the editor";
    EXPECT_EQ(reports, QStringList{"toggle id off"});
    reports.clear();
    // The text was not changed, so the commit reports the mark without a value. The single report
    // also shows that the click neither commits twice nor opens the editor again.
    click(box);
    EXPECT_FALSE(row->isEditing) << "the next commits once and does not reopen";
    EXPECT_EQ(reports, QStringList{"toggle id on"});
    click(box);
    EXPECT_TRUE(row->isEditing) << "and the one after opens it again";

    // The checkbox's own press does the same.
    row->finishEditing();
    // Sent to the checkbox itself rather than through the window. The editor is open before the
    // button is released, so the press is what counts.
    QTest::mousePress(row->checkbox, Qt::LeftButton);
    EXPECT_TRUE(row->isEditing);
    QTest::mouseRelease(row->checkbox, Qt::LeftButton);
    row->finishEditing();

    // While busy, clicks do nothing.
    row->setStatus(true, false);
    reports.clear();
    click(box);
    click(centreOf(row->valueClipView));
    row->toggleCheckboxFromClick();
    EXPECT_FALSE(row->isEditing);
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(PreviewRowTest, TheCheckboxsClickZone)
{
    // The first rectangle is the last 44 pixels of the row, 378 - 44 = 334. The second is the
    // checkbox widened by 10 on each side, 358 - 10 = 348. Together they cover 334 to 387, ten
    // pixels past the row's right edge.
    EXPECT_EQ(row->checkboxClickHitFrame(), QRect(334, 0, 44, 32).united(QRect(348, 0, 40, 32)));
    // Between the value and the checkbox: the checkbox's strip.
    click(QPoint(352, 2));
    EXPECT_TRUE(row->isEditing) << "the strip beside the checkbox opens the editor as the checkbox does";
    click(QPoint(352, 2));
    EXPECT_FALSE(row->isEditing) << "and commits it as the checkbox does";

    PreviewRowView narrow(&window);
    // The frame may reach past the row, so it is cut to the row before comparing; what is left
    // must be all 30 pixels.
    narrow.resize(30, PreviewRowView::rowHeight);
    EXPECT_EQ(narrow.checkboxClickHitFrame().intersected(narrow.rect()), QRect(0, 0, 30, 32))
        << "a row narrower than 44 is all checkbox";
}

TEST_F(PreviewRowTest, ClicksOnTheValuePlaceTheCaretSelectAWordOrEverything)
{
    row->apply(modelRow("alpha beta gamma"));
    const QRect value = row->valueClipView->geometry();
    // x 123 lies in the gap between the label, which ends at 117, and the value, which starts at
    // 128.
    click(QPoint(value.left() - 5, 16));
    EXPECT_FALSE(row->isEditing) << "beside the value: no editor";

    // The value's right edge is 347, which is also inside the checkbox's frame starting at 334.
    // The value wins there: the caret goes after the last of the 16 characters and nothing is
    // selected.
    const QPoint end(value.right(), 16);
    click(end);
    ASSERT_TRUE(row->isEditing);
    EXPECT_FALSE(row->editField->hasSelectedText()) << "one click places the caret";
    EXPECT_EQ(row->editField->cursorPosition(), 16);

    // Position 8 is between the "e" and "t" of "beta", as "alpha " takes the first six. Asking the
    // editor for its cursor rectangle gives the pixel whatever font is in use.
    row->editField->setCursorPosition(8);
    const QPoint insideBeta = row->editField->mapTo(row, row->editField->inputMethodQuery(Qt::ImCursorRectangle).toRect().center());
    // Moved away, so that the next click has to bring the caret back to 8.
    row->editField->setCursorPosition(0);

    // Just below the editor still counts as on it: the caret goes to the nearest place, the edit stays.
    const QPoint belowBeta(insideBeta.x(), row->editField->geometry().bottom() + 2);
    ASSERT_EQ(row->childAt(belowBeta), nullptr) << "no child of the row is there";
    click(belowBeta);
    EXPECT_FALSE(row->editField->hasSelectedText());
    EXPECT_EQ(row->editField->cursorPosition(), 8);
    environment.fakes.time->advance(std::chrono::milliseconds(0));
    EXPECT_TRUE(row->isEditing);

    doubleClick(insideBeta);
    EXPECT_EQ(row->editField->selectedText(), "beta");
    // Follows the double click at the same point, so it counts as the third click and widens the
    // selection from the word to the whole text.
    click(insideBeta);
    EXPECT_EQ(row->editField->selectedText(), "alpha beta gamma") << "the third click of the run";
}

// The row is never bound to an item, so a listener could not tell which value changed. The edit
// still unchecks, checks and shows the new text as usual, but both signals stay silent.
TEST_F(PreviewRowTest, WithoutAnItemIdEditsChangeTheLookAndReportNothing)
{
    PreviewRowView unbound(&window);
    unbound.resize(378, PreviewRowView::rowHeight);
    QStringList heard;
    QObject::connect(&unbound, &PreviewRowView::toggled, [&](const QUuid&, bool) { heard << "toggle"; });
    QObject::connect(&unbound, &PreviewRowView::valueChanged, [&](const QUuid&, const QString&) { heard << "value"; });
    unbound.setDisplayValue("x", false);
    unbound.beginEditing();
    EXPECT_FALSE(unbound.isChecked());
    unbound.editField->setText("y");
    unbound.finishEditing();
    EXPECT_TRUE(unbound.isChecked());
    EXPECT_EQ(unbound.valueField->text(), "y");
    EXPECT_TRUE(heard.isEmpty());
}

TEST(PreviewRowsView, StacksShownRowsAt32WithItsInsets)
{
    testsupport::FakeEnvironment environment;
    PreviewRowsView rows;
    rows.setEdgeInsets(QMargins(8, 4, 8, 4));
    // 394 less the insets of 8 on each side leaves the 378 the rows are expected to get.
    rows.resize(394, 200);
    EXPECT_EQ(rows.sizeHint().height(), 8) << "no rows: the insets alone";
    QWidget a, b, c;
    rows.addArrangedSubview(&a);
    rows.addArrangedSubview(&b);
    rows.addArrangedSubview(&a);
    rows.addArrangedSubview(&c);
    EXPECT_EQ(rows.arrangedSubviews(), (QList<QWidget*>{&a, &b, &c})) << "a view already arranged is ignored";
    for (QWidget* view : {&a, &b, &c})
        view->show();
    b.hide();
    rows.layOutRows();
    EXPECT_EQ(a.geometry(), QRect(8, 4, 378, 32));
    // The top is 4 + 32 = 36, directly below the first row, although the hidden one stands between
    // them in the list.
    EXPECT_EQ(c.geometry(), QRect(8, 36, 378, 32)) << "a hidden row takes no room";
    EXPECT_EQ(rows.contentHeight(), 4 + 64 + 4);
    rows.setSpacing(2);
    // 4 + 32 + 2 = 38: the hidden row adds no gap of its own. The new place is read without
    // another layOutRows, so setSpacing has to lay the rows out itself.
    EXPECT_EQ(c.geometry().top(), 38);

    rows.removeArrangedSubview(&a);
    EXPECT_EQ(rows.arrangedSubviews(), (QList<QWidget*>{&b, &c}));
    EXPECT_EQ(a.parentWidget(), &rows) << "removing from the list leaves the view where it is";
    // The views live on the stack but have rows as their parent, and a Qt parent deletes its
    // children. Detached, they belong to this scope alone, whatever the order of destruction.
    a.setParent(nullptr);
    b.setParent(nullptr);
    c.setParent(nullptr);
}
