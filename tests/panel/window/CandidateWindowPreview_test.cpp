// The Smart Fill preview in the paste panel's window: its rows fed from the session controller, clicks
// and keys on them, and the format rules panel beside it, on Qt's offscreen platform.
#include "panel/window/CandidateWindow.h"

#include "panel/FakePanelHost.h"
#include "panel/window/CandidateWindowProbe.h"
#include "panel/preview/ElidedLabel.h"
#include "panel/preview/FormatPanel.h"
#include "panel/preview/PreviewCheckboxView.h"
#include "panel/preview/PreviewEditTextField.h"
#include "panel/preview/PreviewRowView.h"
#include "panel/preview/PreviewRowsView.h"
#include "panel/preview/SpinnerView.h"
#include "smartfill/SmartFormatInstructionStore.h"
#include "smartfill/model/SmartFillUXError.h"
#include "support/QtTestPrinters.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using panelfixtures::FakePanelHost;
using panelfixtures::FakePreviewCoordinator;

namespace {

class CandidateWindowPreviewTest : public ::testing::Test {
protected:
    CandidateWindowPreviewTest()
    {
        host.attach(window);
        stores.sources->sources = {panelfixtures::source("Invoice"), panelfixtures::source("Receipt")};
        QObject::connect(&window, &CandidateWindow::formatApplyFailed, [this](std::exception_ptr) { host.calls << "format error"; });
        host.controller().open(PopupMode::smartSource, CandidateRows::sourceRows(stores.sources->sources));
        window.show(QPointF(300, 200), std::nullopt);
        QApplication::processEvents();
    }
    ~CandidateWindowPreviewTest() override
    {
        if (views.formatPanel)
            views.formatPanel->hide();
        window.hide();
    }

    // A row preview of the first source over these headers.
    void requestRow(const QStringList& headers)
    {
        GoogleSheetsContext context;
        context.activeCell = "B2";
        context.fieldName = headers.value(0);
        context.neighboringHeaders = headers;
        stores.contexts.update(context);
        host.controller().preview().requestPreview(SmartFillMode::row, stores.sources->sources.first(), std::nullopt);
    }
    // A row preview whose values have all been revealed.
    void showRow(const QStringList& headers, const QStringList& values)
    {
        requestRow(headers);
        const int first = coordinator().count() - int(headers.size());
        for (int index = 0; index < headers.size(); ++index)
            coordinator().succeed(first + index, {FakePreviewCoordinator::item(headers.at(index), values.at(index))});
        stores.environment.fakes.time->advance(1s);
    }
    FakePreviewCoordinator& coordinator() { return stores.coordinator; }
    const CandidatePopupState& state() { return host.controller().state(); }
    PreviewRowView* row(int index) const { return views.previewRowViews.at(index); }
    QPoint valueOf(int index) const
    {
        return row(index)->valueClipView->mapTo(&window, row(index)->valueClipView->rect().center());
    }
    QPoint checkboxOf(int index) const
    {
        return row(index)->checkbox->mapTo(&window, row(index)->checkbox->rect().center());
    }
    void click(const QPoint& point) { QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, point); }
    void clickButton(QPushButton* button)
    {
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, button->mapTo(&window, button->rect().center()));
    }
    // Keys as the panel receives them: at the widget with the keyboard.
    void press(Qt::Key key)
    {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && focus->window() == &window ? focus : &window, key);
    }
    QLineEdit* formatField(int row) const
    {
        return views.formatPanel->instructionRows().at(row)->findChild<QLineEdit*>();
    }

    panelfixtures::Stores stores;
    FakePanelHost host{stores};
    CandidateWindow window{stores.executor, stores.contexts};
    CandidateWindowProbe probe{window};
    const CandidateWindowViews& views = probe.views();
    testsupport::LogCapture log;
};

} // namespace

TEST_F(CandidateWindowPreviewTest, RowsFillInPlaceAndAreMadeAnewOnlyForNewRows)
{
    requestRow({"Name", "Email", "Phone"});
    ASSERT_EQ(views.previewRowViews.size(), 3);
    EXPECT_EQ(views.previewStackView->arrangedSubviews().size(), 3);
    EXPECT_EQ(row(1)->labelField->text(), "Email");
    EXPECT_TRUE(row(0)->loadingIndicator->isVisible()) << "the row being extracted spins";
    EXPECT_TRUE(row(1)->pendingLabel->isVisible()) << "the rows below wait";
    EXPECT_EQ(row(0)->geometry(), QRect(8, 4, 394 - 16, 32));
    EXPECT_EQ(row(2)->geometry().top(), 4 + 64);
    const QList<PreviewRowView*> made = views.previewRowViews;

    coordinator().succeed(0, {FakePreviewCoordinator::item("Name", "Ann")});
    EXPECT_EQ(views.previewRowViews, made) << "the same rows, updated in place";
    EXPECT_EQ(row(0)->valueField->text(), "Ann");
    EXPECT_TRUE(row(0)->isSlidingIn());
    EXPECT_TRUE(row(1)->loadingIndicator->isVisible());

    requestRow({"City"});
    EXPECT_EQ(views.previewRowViews.size(), 1);
    EXPECT_FALSE(made.contains(row(0))) << "new rows for a new preview";
    EXPECT_EQ(probe.lastRenderedPreviewIDs(), QList<QUuid>{state().previewItems.at(0).id});
}

TEST_F(CandidateWindowPreviewTest, AnEditGoesToTheStateAndSurvivesArrivingValues)
{
    requestRow({"Name", "Email"});
    coordinator().succeed(0, {FakePreviewCoordinator::item("Name", "Ann")});
    click(valueOf(0));
    ASSERT_TRUE(row(0)->isEditing);
    EXPECT_FALSE(state().previewItems.at(0).isEnabled) << "an edited row counts as unchecked";

    // A value arriving for another row leaves the edit alone.
    row(0)->editField->setText("Ann Lee");
    coordinator().succeed(1, {FakePreviewCoordinator::item("Email", "ann@example.org")});
    stores.environment.fakes.time->advance(140ms);
    EXPECT_TRUE(row(0)->isEditing);
    EXPECT_EQ(row(0)->editField->text(), "Ann Lee");
    EXPECT_EQ(row(1)->valueField->text(), "ann@example.org");

    press(Qt::Key_Escape);
    EXPECT_FALSE(host.calls.contains("cancel")) << "Escape goes to the editor, the panel stays";
    EXPECT_EQ(row(0)->valueField->text(), "Ann");
    click(valueOf(0));
    row(0)->editField->selectAll();
    QTest::keyClicks(row(0)->editField, "Ann  Lee");
    press(Qt::Key_Return);
    EXPECT_FALSE(row(0)->isEditing);
    EXPECT_EQ(state().previewItems.at(0).value, "Ann Lee");
    EXPECT_TRUE(state().previewItems.at(0).isEnabled);
    EXPECT_FALSE(host.calls.contains("confirm"));
}

TEST_F(CandidateWindowPreviewTest, OneRowEditsAtATimeAndTheCheckboxCommits)
{
    showRow({"Name", "Email"}, {"Ann", "ann@example.org"});
    click(checkboxOf(0));
    EXPECT_TRUE(row(0)->isEditing) << "the checkbox opens the editor";
    row(0)->editField->setText("");
    click(valueOf(1));
    EXPECT_FALSE(row(0)->isEditing) << "another row's edit commits this one";
    EXPECT_TRUE(row(1)->isEditing);
    EXPECT_EQ(state().previewItems.at(0).value, "");
    EXPECT_FALSE(state().previewItems.at(0).isEnabled) << "a blank value stays unchecked";
    click(checkboxOf(1));
    EXPECT_FALSE(row(1)->isEditing) << "a click on the checkbox of the edited row commits it once";
    EXPECT_TRUE(state().previewItems.at(1).isEnabled);

    // A click on no control of the panel ends the edit too, on the next turn.
    click(valueOf(1));
    ASSERT_TRUE(row(1)->isEditing);
    row(1)->editField->setText("bob@example.org");
    click(row(1)->labelField->mapTo(&window, row(1)->labelField->rect().center()));
    stores.environment.fakes.time->advance(0ms);
    EXPECT_FALSE(row(1)->isEditing);
    EXPECT_EQ(state().previewItems.at(1).value, "bob@example.org");
}

TEST_F(CandidateWindowPreviewTest, FormatCommitsTheEditAndOpensTheRulesBeside)
{
    showRow({"Name", "Email"}, {"Ann", "ann@example.org"});
    click(valueOf(1));
    row(1)->editField->setText("ann@example.com");
    views.formatButton->click();
    EXPECT_EQ(state().previewItems.at(1).value, "ann@example.com") << "the open edit was committed first";

    ASSERT_TRUE(views.formatPanel);
    EXPECT_TRUE(views.formatPanel->isVisible());
    EXPECT_EQ(views.formatPanel->pos(), QPoint(window.frameGeometry().right() + 1 + 8, window.frameGeometry().top()));
    EXPECT_TRUE(views.formatPanel->holdsKeyboard());
    EXPECT_TRUE(log.lines.contains("Format Panel opened"));
    QStringList labels;
    for (QWidget* rowView : views.formatPanel->instructionRows())
        labels << rowView->findChild<ElidedLabel*>()->text();
    EXPECT_EQ(labels, (QStringList{"All Fields", "Name", "Email"}));

    QTest::keyClicks(formatField(2), "lower");
    QTest::keyClicks(formatField(0), "short");
    EXPECT_EQ(state().formatInstructions.value("Email"), "lower");
    EXPECT_EQ(state().commonFormatInstruction, "short");
    EXPECT_EQ(stores.formats->instructions({"email"}).value("email"), "lower") << "saved as typed";

    // The panel moves with its host window, the rules panel with it.
    window.moveBy(15, 10);
    EXPECT_EQ(views.formatPanel->pos(), QPoint(window.frameGeometry().right() + 1 + 8, window.frameGeometry().top()));
    EXPECT_TRUE(window.containsInteractivePoint(views.formatPanel->frameGeometry().center()));

    // Its Close keeps the instructions and gives the keyboard back.
    views.formatPanel->closeButton->click();
    EXPECT_TRUE(views.formatPanel->isHidden());
    EXPECT_TRUE(stores.environment.fakes.panelFocus->holds(quint32(window.winId())));
    EXPECT_EQ(state().formatInstructions.value("Email"), "lower");
    EXPECT_TRUE(log.lines.contains("Format Panel closed; instructions preserved for current preview session"));
    views.formatButton->click();
    EXPECT_EQ(formatField(2)->text(), "lower");
    EXPECT_EQ(formatField(0)->text(), "short");
}

TEST_F(CandidateWindowPreviewTest, FormatDoesNothingOutsideThePreview)
{
    probe.clickFormat();
    EXPECT_FALSE(views.formatPanel);
    showRow({"Name"}, {"Ann"});
    views.formatButton->click();
    host.controller().switchMode();
    EXPECT_TRUE(views.formatPanel->isHidden()) << "the list layout orders the rules out";
    probe.clickFormat();
    EXPECT_TRUE(views.formatPanel->isHidden());
}

TEST_F(CandidateWindowPreviewTest, ApplyIsBusyUntilTheNewRowsArrive)
{
    showRow({"Name", "Email"}, {"Ann", "ann@example.org"});
    views.formatButton->click();
    QTest::keyClicks(formatField(1), "upper case");
    const int before = coordinator().count();
    views.formatPanel->applyButton->click();
    EXPECT_TRUE(probe.isApplyingFormat());
    EXPECT_FALSE(views.formatButton->isEnabled());
    EXPECT_FALSE(views.formatPanel->applyButton->isEnabled());
    EXPECT_FALSE(views.formatPanel->closeButton->isEnabled());
    EXPECT_EQ(views.formatPanel->applyButton->text(), "");
    ASSERT_EQ(coordinator().count(), before + 1);
    EXPECT_EQ(coordinator().request(before).formatInstructions, (QMap<QString, QString>{{"Name", "upper case"}}));

    probe.applyFormatInstructions();
    EXPECT_EQ(coordinator().count(), before + 1) << "a second apply while one runs is ignored";

    coordinator().succeed(before, {FakePreviewCoordinator::item("Name", "ANN"), FakePreviewCoordinator::item("Email", "x")});
    EXPECT_FALSE(probe.isApplyingFormat());
    EXPECT_TRUE(views.formatButton->isEnabled());
    EXPECT_TRUE(views.formatPanel->isVisible()) << "the panel stays open";
    EXPECT_TRUE(views.formatPanel->applyButton->isEnabled());
    EXPECT_EQ(views.formatPanel->applyButton->text(), "Apply");
    EXPECT_EQ(row(0)->valueField->text(), "ANN");
    EXPECT_EQ(formatField(1)->text(), "upper case") << "rows rebuilt with what was typed";
    EXPECT_TRUE(host.calls.contains("message Format Applied"));
    EXPECT_TRUE(log.lines.contains("Format Apply success: updated items=2; panel remains open"));
}

TEST_F(CandidateWindowPreviewTest, AFailedApplyEndsTheBusyLookAndReportsTheError)
{
    showRow({"Name"}, {"Ann"});
    views.formatButton->click();
    views.formatPanel->applyButton->click();
    coordinator().fail(coordinator().count() - 1,
                       std::make_exception_ptr(SmartFillUXError(SmartFillUXError::Kind::invalidPreviewItems)));
    EXPECT_FALSE(probe.isApplyingFormat());
    EXPECT_TRUE(views.formatButton->isEnabled());
    EXPECT_TRUE(views.formatPanel->applyButton->isEnabled());
    EXPECT_EQ(views.formatPanel->applyButton->text(), "Apply");
    EXPECT_TRUE(host.calls.contains("format error"));
    EXPECT_FALSE(host.calls.contains("message Format Applied"));
    EXPECT_TRUE(log.lines.contains("Format Apply failed: error=Smart Fill Failed"));
    EXPECT_EQ(row(0)->valueField->text(), "Ann");
}

TEST_F(CandidateWindowPreviewTest, AnApplyAnsweredAfterTheRulesPreviewClosedShowsNothing)
{
    showRow({"Name"}, {"Ann"});
    views.formatButton->click();
    views.formatPanel->applyButton->click();
    const int applyCall = coordinator().count() - 1;
    views.backButton->click();
    EXPECT_TRUE(host.calls.contains("cancel"));
    EXPECT_TRUE(views.formatPanel->isHidden());
    host.controller().open(PopupMode::smartSource, CandidateRows::sourceRows(stores.sources->sources));
    requestRow({"City"});

    coordinator().succeed(applyCall, {FakePreviewCoordinator::item("Name", "stale")});
    EXPECT_FALSE(probe.isApplyingFormat());
    EXPECT_FALSE(views.formatPanel->applyButton->text().isEmpty()) << "the busy look ended";
    EXPECT_FALSE(host.calls.contains("message Format Applied"));
    EXPECT_FALSE(host.calls.contains("format error"));
    EXPECT_EQ(state().previewItems.at(0).label, "City");
}

TEST_F(CandidateWindowPreviewTest, AClickOnThePanelTakesTheKeyboardBackFromTheRules)
{
    showRow({"Name"}, {"Ann"});
    views.formatButton->click();
    ASSERT_TRUE(views.formatPanel->holdsKeyboard());
    EXPECT_TRUE(window.holdsKeyboard());
    click(valueOf(0));
    EXPECT_TRUE(stores.environment.fakes.panelFocus->holds(quint32(window.winId())));
    EXPECT_TRUE(row(0)->isEditing);
}
