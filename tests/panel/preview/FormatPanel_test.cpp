// The format rules panel on Qt's offscreen platform.
#include "panel/preview/FormatPanel.h"

#include "panel/widgets/GradientBackgroundView.h"
#include "panel/preview/DotWaveLoadingView.h"
#include "panel/preview/ElidedLabel.h"
#include "panel/preview/FormatInstructionTextField.h"
#include "support/QtTestPrinters.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Only the label varies, because the format rows are built from labels; the value is filler.
PreviewItem item(const QString& label)
{
    return PreviewItem{QUuid::createUuid(), label, QStringLiteral("value"), true, {}, {}, {}};
}

// The panel's four callbacks write into one list, so a test sees the order between them as well as
// their texts.
class FormatPanelTest : public ::testing::Test {
protected:
    FormatPanelTest()
    {
        panel.onCommonInstructionChanged = [this](const QString& text) { reports << "common " + text; };
        panel.onInstructionChanged = [this](const QString& label, const QString& text) {
            reports << label + " " + text;
        };
        panel.onApply = [this] { reports << "apply"; };
        panel.onClose = [this] { reports << "close"; };
    }
    // Hides the panel while the fixture is still whole. reports is declared after panel and so is
    // destroyed before it, and a callback coming later would write into a dead list.
    ~FormatPanelTest() override { panel.hide(); }

    // Each row as "label: instruction".
    QStringList rows() const
    {
        QStringList shown;
        // Relies on every row holding an ElidedLabel and a QLineEdit; findChild returns null when
        // there is none, and the result is used unchecked.
        for (QWidget* row : panel.instructionRows())
            shown << row->findChild<ElidedLabel*>()->text() + ": " + row->findChild<QLineEdit*>()->text();
        return shown;
    }
    // Index 0 is the All Fields row, so the first item's field is at index 1.
    QLineEdit* field(int row) const { return panel.instructionRows().at(row)->findChild<QLineEdit*>(); }

    // Declared before panel, so the fake platform is in place when the panel is built and outlives
    // it.
    testsupport::FakeEnvironment environment;
    FormatPanel panel;
    QStringList reports;
};

} // namespace

TEST_F(FormatPanelTest, ItsLook)
{
    EXPECT_EQ(panel.size(), QSize(340, 350));
    EXPECT_TRUE(panel.isHidden());
    EXPECT_EQ(panel.containerView->geometry(), QRect(0, 0, 340, 350));
    EXPECT_EQ(panel.containerView->style(), PanelStyle::smart);
    EXPECT_EQ(panel.containerView->cornerRadius, 10);
    EXPECT_EQ(panel.titleLabel->text(), "Format Rules");
    EXPECT_EQ(panel.titleLabel->pos(), QPoint(16, 16));
    EXPECT_EQ(panel.subtitleLabel->text(), "Tell the AI how each field should be formatted.");
    // QRect::bottom() is the last row of pixels inside the rectangle, one less than top plus
    // height, hence the + 1 before each gap.
    EXPECT_EQ(panel.subtitleLabel->y(), panel.titleLabel->geometry().bottom() + 1 + 12);
    EXPECT_EQ(panel.closeButton->geometry().size(), QSize(74, 26));
    EXPECT_EQ(panel.closeButton->geometry().right() + 1, 340 - 16);
    EXPECT_EQ(panel.closeButton->geometry().center().y(), panel.titleLabel->geometry().center().y());
    EXPECT_EQ(panel.closeButton->toolTip(), "Close Format Rules");
    // Mapped into panel coordinates, since geometry() is relative to the button's own parent. The
    // result starts at y = 350 - 12 - 34 = 304 and is 340 - 32 = 308 wide.
    const QRect apply(panel.applyButton->mapTo(&panel, QPoint(0, 0)), panel.applyButton->size());
    EXPECT_EQ(apply, QRect(16, 350 - 12 - 34, 340 - 32, 34));
    EXPECT_EQ(panel.applyButton->text(), "Apply");
    EXPECT_EQ(panel.applyButton->toolTip(), "Apply Format Rules");
    // In the coordinates of the 308 by 34 button the dots are centred at x = 132 and y = 9.
    EXPECT_EQ(panel.applyingDotsView->geometry(), QRect((308 - 44) / 2, (34 - 16) / 2, 44, 16));
    EXPECT_TRUE(panel.applyingDotsView->isHidden());
    EXPECT_EQ(panel.scrollView->y(), panel.subtitleLabel->geometry().bottom() + 1 + 10);
    EXPECT_EQ(panel.scrollView->geometry().bottom() + 1, apply.top() - 10);
}

TEST_F(FormatPanelTest, RowsForAllFieldsAndEachItem)
{
    struct Case {
        const char* name;
        QList<PreviewItem> items;
        QString common;
        QMap<QString, QString> instructions;
        QStringList rows;
    };
    // Instructions are looked up by exact label, case included: "email" does not reach the Email
    // row, and "Phone" has no item to show it. Items with equal labels share one instruction. The
    // cases run on one panel, so each also checks that the rows of the previous one are gone.
    const std::vector<Case> cases = {
        {"no items: All Fields alone", {}, "upper case", {}, {"All Fields: upper case"}},
        {"an item without an instruction is empty; an instruction of no item is not shown",
         {item("Name"), item("Email")},
         "",
         {{"Email", "lower case"}, {"Phone", "digits"}, {"email", "never"}},
         {"All Fields: ", "Name: ", "Email: lower case"}},
        {"two items of one label give two rows", {item("Price"), item("Price")}, "", {{"Price", "$"}},
         {"All Fields: ", "Price: $", "Price: $"}},
    };
    for (const Case& testCase : cases) {
        panel.configure(testCase.items, testCase.common, testCase.instructions, false);
        EXPECT_EQ(rows(), testCase.rows) << testCase.name;
    }
}

TEST_F(FormatPanelTest, TheRowsLayout)
{
    panel.configure({item("Name"), item("Email")}, "", {}, false);
    panel.show();
    // The layout is settled only once the shown panel has handled its events; the geometry read
    // before that would not be final.
    QApplication::processEvents();
    const QList<QWidget*> shown = panel.instructionRows();
    ASSERT_EQ(shown.size(), 3);
    const int listWidth = panel.scrollView->viewport()->width();
    EXPECT_EQ(shown.at(0)->geometry().topLeft(), QPoint(14, 8));
    // The row starts at 14 and is 20 narrower than the list, which leaves 6 free on the right.
    EXPECT_EQ(shown.at(0)->width(), listWidth - 20);
    EXPECT_EQ(shown.at(1)->y(), shown.at(0)->geometry().bottom() + 1 + 12);
    QLineEdit* first = field(0);
    EXPECT_EQ(first->height(), 52);
    EXPECT_EQ(first->geometry().bottom(), shown.at(0)->height() - 1) << "the field at the row's bottom";
    EXPECT_EQ(first->y(), shown.at(0)->findChild<ElidedLabel*>()->height() + 4);
    EXPECT_EQ(first->textMargins(), QMargins(9, 6, 9, 6));
    EXPECT_EQ(first->alignment(), Qt::AlignLeft | Qt::AlignTop);
}

TEST_F(FormatPanelTest, EveryKeystrokeIsReportedByItsOwnField)
{
    panel.configure({item("Name"), item("Email")}, "", {}, false);
    panel.show();
    QTest::keyClicks(field(0), "ab");
    QTest::keyClicks(field(2), "x ");
    // Each key reports the field's whole text, not the added character, and a trailing space is
    // kept. Field 2 is Email, after All Fields and Name.
    EXPECT_EQ(reports, (QStringList{"common a", "common ab", "Email x", "Email x "}));

    // Reconfiguring rebuilds every row: the old fields are gone, the new ones report.
    const QPointer<QLineEdit> old = field(1);
    panel.configure({item("Phone")}, "ab", {}, false);
    // Already null without any event handling in between, so configure deletes the old rows at
    // once instead of leaving them for later.
    EXPECT_TRUE(old.isNull());
    reports.clear();
    QTest::keyClicks(field(1), "9");
    EXPECT_EQ(reports, QStringList{"Phone 9"});
    // QLineEdit emits textEdited for typing but not for setText, so text put in by the program
    // does not come back as if the user had entered it.
    field(1)->setText("set by the program");
    EXPECT_EQ(reports, QStringList{"Phone 9"}) << "only typing is reported";
}

TEST_F(FormatPanelTest, ApplyAndClose)
{
    panel.applyButton->click();
    panel.closeButton->click();
    EXPECT_EQ(reports, (QStringList{"apply", "close"}));
}

TEST_F(FormatPanelTest, TheBusyLookOfApply)
{
    panel.setApplying(true);
    // The repeated call must change nothing: a single false further down ends the busy look, so it
    // is a flag and not a count.
    panel.setApplying(true);
    EXPECT_FALSE(panel.applyButton->isEnabled());
    EXPECT_FALSE(panel.closeButton->isEnabled());
    // The title is emptied while busy, so that the dots stand in its place.
    EXPECT_EQ(panel.applyButton->text(), "");
    EXPECT_FALSE(panel.applyingDotsView->isHidden());
    EXPECT_TRUE(panel.applyingDotsView->isAnimating());
    EXPECT_TRUE(panel.applyingDotsView->testAttribute(Qt::WA_TransparentForMouseEvents)) << "clicks reach Apply";

    panel.configure({item("Name")}, "", {}, true);
    EXPECT_FALSE(panel.applyButton->isEnabled()) << "configuring keeps the busy look it is given";
    panel.configure({item("Name")}, "", {}, false);
    EXPECT_TRUE(panel.applyButton->isEnabled());
    EXPECT_TRUE(panel.closeButton->isEnabled());
    EXPECT_EQ(panel.applyButton->text(), "Apply");
    EXPECT_TRUE(panel.applyingDotsView->isHidden());
    EXPECT_FALSE(panel.applyingDotsView->isAnimating());
}

TEST_F(FormatPanelTest, ItTakesTheKeyboardWhenShownAndAtAFieldsFirstClick)
{
    panel.configure({item("Name")}, "", {}, false);
    panel.present();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_TRUE(panel.holdsKeyboard());
    // Losing the keyboard does not hide the panel, so a click into a field has to claim it again
    // as well as focus the field.
    environment.fakes.panelFocus->take(4242); // another floating panel takes it
    EXPECT_FALSE(panel.holdsKeyboard());
    QTest::mouseClick(field(1), Qt::LeftButton);
    EXPECT_TRUE(panel.holdsKeyboard());
    EXPECT_EQ(panel.focusWidget(), field(1));
    panel.dismiss();
    EXPECT_TRUE(panel.isHidden());
    EXPECT_FALSE(panel.holdsKeyboard());
}

TEST(DotWaveLoadingView, ThreeDotsBobInAWave)
{
    using Dot = DotWaveLoadingView::DotState;
    struct Case {
        int index;
        double seconds;
        Dot dot;
    };
    // A dot takes 0.42 s down and 0.42 s back, so a full swing lasts 0.84 s, and each dot starts
    // 0.11 s after the one before. Half way down the opacity is (0.48 + 1.0) / 2 = 0.74. The third
    // dot at 0.64 s has moved for 0.64 - 0.22 = 0.42 s and is at its lowest point.
    const std::vector<Case> cases = {
        {0, 0.0, {-3, 0.48}},   // starts 3 above its rest, faint
        {0, 0.21, {0, 0.74}},   // half way down
        {0, 0.42, {3, 1.0}},    // 3 below, full
        {0, 0.84, {-3, 0.48}},  // back up
        {1, 0.05, {0, 1.0}},    // the second dot rests until 0.11 s
        {1, 0.11, {-3, 0.48}},
        {2, 0.22 + 0.42, {3, 1.0}},
    };
    for (const Case& testCase : cases) {
        const Dot dot = DotWaveLoadingView::dotState(testCase.index, testCase.seconds);
        EXPECT_NEAR(dot.offsetY, testCase.dot.offsetY, 1e-6) << testCase.index << " at " << testCase.seconds;
        EXPECT_NEAR(dot.opacity, testCase.dot.opacity, 1e-6) << testCase.index << " at " << testCase.seconds;
    }

    testsupport::FakeEnvironment environment;
    DotWaveLoadingView view;
    view.resize(44, 16);
    // The dots span 26 + 2 × 2.75 = 31.5, half of which is 15.75, so they are centred on x = 22:
    // the first centre is at 9 and the third at 35.
    EXPECT_EQ(view.dotCentre(0), QPointF(22 - 15.75 + 2.75, 8));
    EXPECT_EQ(view.dotCentre(2), QPointF(22 - 15.75 + 26 + 2.75, 8));
    view.startAnimating();
    // Starting twice needs only one stop, so starts are not counted.
    view.startAnimating();
    EXPECT_TRUE(view.isAnimating());
    view.stopAnimating();
    EXPECT_FALSE(view.isAnimating());
}
