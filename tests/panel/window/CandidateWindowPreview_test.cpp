// The Smart Fill preview in the paste panel's window: its rows fed from the session controller, clicks
// and keys on them, and the format rules panel beside it, on Qt's offscreen platform.
#include "panel/window/CandidateWindow.h"

#include "panel/FakePanelHost.h"
#include "panel/window/CandidateWindowProbe.h"
#include "smartfill/SmartFormatInstructionStore.h"
#include "smartfill/model/SmartFillUXError.h"
#include "support/QtTestPrinters.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using panelfixtures::FakePanelHost;
using panelfixtures::FakePreviewCoordinator;
using Control = CandidateWindowProbe::Control;

namespace {

// Runs a real window on fake surroundings. Requests go to a fake coordinator and wait until a test
// answers them by number, timers move when a test advances the fake clock, and what reaches the
// host is collected as words in host.calls. Each test starts with the panel open on two Smart
// Sources and no preview yet.
class CandidateWindowPreviewTest : public ::testing::Test {
protected:
    CandidateWindowPreviewTest()
    {
        // The host is attached before the controller opens, and the window is shown after that, so
        // it has a state to display. Showing it also creates the native window that the key
        // helpers send to.
        host.attach(window);
        stores.sources->sources = {panelfixtures::source("Invoice"), panelfixtures::source("Receipt")};
        // The exception itself is dropped; a word in the same list as the host's calls is enough
        // to tell that the signal came.
        QObject::connect(&window, &CandidateWindow::formatApplyFailed, [this](std::exception_ptr) { host.calls << "format error"; });
        host.controller().open(PopupMode::smartSource, CandidateRows::sourceRows(stores.sources->sources));
        window.show(QPointF(300, 200), std::nullopt);
        QApplication::processEvents();
    }
    // Both top-level windows are hidden while the members they use still exist.
    ~CandidateWindowPreviewTest() override
    {
        probe.hideFormatPanel();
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
        // The requests just made are the last ones. With two headers and a count of 6 they are
        // numbers 4 and 5, so first is 4.
        const int first = coordinator().count() - int(headers.size());
        for (int index = 0; index < headers.size(); ++index)
            coordinator().succeed(first + index, {FakePreviewCoordinator::item(headers.at(index), values.at(index))});
        // Values are revealed over time, so the clock moves far enough to finish that before the
        // test goes on.
        stores.environment.fakes.time->advance(1s);
    }
    FakePreviewCoordinator& coordinator() { return stores.coordinator; }
    const CandidatePopupState& state() { return host.controller().state(); }
    void click(const QPoint& point) { probe.click(point); }
    // Keys as the window system delivers them: to the panel's top-level window.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Sending to the window, not to a chosen widget, lets keyboard focus decide who receives
        // the key. That is what the tests about Escape, Return and typing depend on.
        QTest::keyClick(window.windowHandle(), key, modifiers);
    }
    void type(const QString& text)
    {
        // toLatin1() limits this helper to Latin-1 text; another character would become a zero.
        for (QChar character : text)
            QTest::keyClick(window.windowHandle(), character.toLatin1());
    }

    // The order matters: the host and the window are built from the stores and the probe from the
    // window. Destruction runs the other way round, so the stores outlast their users.
    panelfixtures::Stores stores;
    FakePanelHost host{stores};
    CandidateWindow window{stores.executor, stores.contexts};
    CandidateWindowProbe probe{window};
    testsupport::LogCapture log;
};

} // namespace

TEST_F(CandidateWindowPreviewTest, RowsFillInPlaceAndAreMadeAnewOnlyForNewRows)
{
    requestRow({"Name", "Email", "Phone"});
    ASSERT_EQ(probe.previewRowCount(), 3);
    EXPECT_EQ(probe.arrangedPreviewRowCount(), 3);
    EXPECT_EQ(probe.previewLabel(1), "Email");
    EXPECT_TRUE(probe.isPreviewRowSpinning(0)) << "the row being extracted spins";
    EXPECT_TRUE(probe.isPreviewRowWaiting(1)) << "the rows below wait";
    // Rows have a margin of 8 on both sides, start at 4 and are 32 high, so the third begins at 4
    // + 2 × 32 = 68.
    EXPECT_EQ(probe.previewRowRect(0), QRect(8, 4, 394 - 16, 32));
    EXPECT_EQ(probe.previewRowRect(2).top(), 4 + 64);
    // The addresses serve as identities and are just compared, to tell an updated row from a
    // rebuilt one.
    const QList<const void*> made = probe.previewRowIdentities();

    coordinator().succeed(0, {FakePreviewCoordinator::item("Name", "Ann")});
    EXPECT_EQ(probe.previewRowIdentities(), made) << "the same rows, updated in place";
    EXPECT_EQ(probe.previewValue(0), "Ann");
    // The clock has not moved since the answer, so the value is still on its way in.
    EXPECT_TRUE(probe.isPreviewValueSlidingIn(0));
    EXPECT_TRUE(probe.isPreviewRowSpinning(1));

    requestRow({"City"});
    EXPECT_EQ(probe.previewRowCount(), 1);
    EXPECT_FALSE(made.contains(probe.previewRowIdentities().at(0))) << "new rows for a new preview";
    EXPECT_EQ(probe.lastRenderedPreviewIDs(), QList<QUuid>{state().previewItems.at(0).id});
}

TEST_F(CandidateWindowPreviewTest, AnEditGoesToTheStateAndSurvivesArrivingValues)
{
    requestRow({"Name", "Email"});
    coordinator().succeed(0, {FakePreviewCoordinator::item("Name", "Ann")});
    click(probe.previewValueCentre(0));
    ASSERT_TRUE(probe.isPreviewRowEditing(0));
    EXPECT_FALSE(state().previewItems.at(0).isEnabled) << "an edited row counts as unchecked";

    // A value arriving for another row leaves the edit alone.
    probe.setPreviewEditText(0, "Ann Lee");
    coordinator().succeed(1, {FakePreviewCoordinator::item("Email", "ann@example.org")});
    // Gives the second value time to be taken in while the first row is being edited, which is the
    // moment a refresh could overwrite the typed text.
    stores.environment.fakes.time->advance(140ms);
    EXPECT_TRUE(probe.isPreviewRowEditing(0));
    EXPECT_EQ(probe.previewEditText(0), "Ann Lee");
    EXPECT_EQ(probe.previewValue(1), "ann@example.org");

    // Escape drops the edit, so the row goes back to "Ann" and "Ann Lee" is lost. It must not
    // travel on to the panel, where it would cancel.
    press(Qt::Key_Escape);
    EXPECT_FALSE(host.calls.contains("cancel")) << "Escape goes to the editor, the panel stays";
    EXPECT_EQ(probe.previewValue(0), "Ann");
    click(probe.previewValueCentre(0));
    // Selecting everything first makes the typing replace the old value. The two spaces typed next
    // are stored as one.
    press(Qt::Key_A, Qt::ControlModifier);
    type("Ann  Lee");
    press(Qt::Key_Return);
    EXPECT_FALSE(probe.isPreviewRowEditing(0));
    EXPECT_EQ(state().previewItems.at(0).value, "Ann Lee");
    EXPECT_TRUE(state().previewItems.at(0).isEnabled);
    // Return is used up by the editor and must not confirm the panel as well.
    EXPECT_FALSE(host.calls.contains("confirm"));
}

TEST_F(CandidateWindowPreviewTest, OneRowEditsAtATimeAndTheCheckboxCommits)
{
    showRow({"Name", "Email"}, {"Ann", "ann@example.org"});
    click(probe.previewCheckboxCentre(0));
    EXPECT_TRUE(probe.isPreviewRowEditing(0)) << "the checkbox opens the editor";
    // The edit is left blank on purpose: the commit caused by the next click then has to store the
    // empty value and keep the row unchecked.
    probe.setPreviewEditText(0, "");
    click(probe.previewValueCentre(1));
    EXPECT_FALSE(probe.isPreviewRowEditing(0)) << "another row's edit commits this one";
    EXPECT_TRUE(probe.isPreviewRowEditing(1));
    EXPECT_EQ(state().previewItems.at(0).value, "");
    EXPECT_FALSE(state().previewItems.at(0).isEnabled) << "a blank value stays unchecked";
    // If the click first ended the edit and was then handled as an ordinary checkbox click, it
    // would open the editor again.
    click(probe.previewCheckboxCentre(1));
    EXPECT_FALSE(probe.isPreviewRowEditing(1)) << "a click on the checkbox of the edited row commits it once";
    EXPECT_TRUE(state().previewItems.at(1).isEnabled);

    // A click on no control of the panel ends the edit too, on the next turn.
    click(probe.previewValueCentre(1));
    ASSERT_TRUE(probe.isPreviewRowEditing(1));
    probe.setPreviewEditText(1, "bob@example.org");
    click(probe.previewLabelCentre(1));
    // The commit is queued for the next turn, so the clock has to run the due timers, even with no
    // time added, before the result can be seen.
    stores.environment.fakes.time->advance(0ms);
    EXPECT_FALSE(probe.isPreviewRowEditing(1));
    EXPECT_EQ(state().previewItems.at(1).value, "bob@example.org");
}

TEST_F(CandidateWindowPreviewTest, FormatCommitsTheEditAndOpensTheRulesBeside)
{
    showRow({"Name", "Email"}, {"Ann", "ann@example.org"});
    click(probe.previewValueCentre(1));
    probe.setPreviewEditText(1, "ann@example.com");
    // Format acts on the press.
    probe.press(probe.centre(Control::format));
    EXPECT_EQ(state().previewItems.at(1).value, "ann@example.com") << "the open edit was committed first";

    ASSERT_TRUE(probe.hasFormatPanel());
    EXPECT_TRUE(probe.isFormatPanelShown());
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, probe.centre(Control::format));
    // Computed anew on each call because the window moves later. right() is the last pixel inside,
    // so a frame with right() at 729 puts the rules at x 738, a gap of 8.
    const auto besideThePanel = [&] {
        return QPoint(window.frameGeometry().right() + 1 + 8, window.frameGeometry().top());
    };
    EXPECT_EQ(probe.formatPanelFrame().topLeft(), besideThePanel());
    EXPECT_TRUE(probe.formatPanelHoldsKeyboard());
    EXPECT_TRUE(log.lines.contains("Format Panel opened"));
    EXPECT_EQ(probe.formatRowLabels(), (QStringList{"All Fields", "Name", "Email"}));

    // Row 0 holds the instruction common to all fields, which shifts the field rows by one: row 2
    // is "Email", although it is row 1 of the preview.
    probe.typeFormatInstruction(2, "lower");
    probe.typeFormatInstruction(0, "short");
    EXPECT_EQ(state().formatInstructions.value("Email"), "lower");
    EXPECT_EQ(state().commonFormatInstruction, "short");
    // The state is keyed by the label as shown, while the store is asked with the lower-case name.
    EXPECT_EQ(stores.formats->instructions({"email"}).value("email"), "lower") << "saved as typed";

    // The panel moves with its host window, the rules panel with it.
    window.moveBy(15, 10);
    EXPECT_EQ(probe.formatPanelFrame().topLeft(), besideThePanel());
    // The rules are a separate window, but points on them must count as inside the panel.
    EXPECT_TRUE(window.containsInteractivePoint(probe.formatPanelFrame().center()));

    // Its Close keeps the instructions and gives the keyboard back.
    probe.clickFormatClose();
    EXPECT_FALSE(probe.isFormatPanelShown());
    EXPECT_TRUE(stores.environment.fakes.panelFocus->holds(quint32(window.winId())));
    EXPECT_EQ(state().formatInstructions.value("Email"), "lower");
    EXPECT_TRUE(log.lines.contains("Format Panel closed; instructions preserved for current preview session"));
    probe.click(Control::format);
    // The reopened rows are filled from the kept instructions, both for the field and for all
    // fields.
    EXPECT_EQ(probe.formatInstruction(2), "lower");
    EXPECT_EQ(probe.formatInstruction(0), "short");
}

TEST_F(CandidateWindowPreviewTest, FormatDoesNothingOutsideThePreview)
{
    // The fixture leaves the window on the source list, so there is no preview to format and the
    // rules panel is not even created. After the switch below it exists already, so the checks
    // there ask whether it is shown.
    probe.clickFormat();
    EXPECT_FALSE(probe.hasFormatPanel());
    showRow({"Name"}, {"Ann"});
    probe.click(Control::format);
    host.controller().switchMode();
    EXPECT_FALSE(probe.isFormatPanelShown()) << "the list layout orders the rules out";
    probe.clickFormat();
    EXPECT_FALSE(probe.isFormatPanelShown());
}

TEST_F(CandidateWindowPreviewTest, ApplyIsBusyUntilTheNewRowsArrive)
{
    showRow({"Name", "Email"}, {"Ann", "ann@example.org"});
    probe.click(Control::format);
    probe.typeFormatInstruction(1, "upper case");
    // Counts from zero, so this is also the number the next request will get. The two headers used
    // 0 and 1, which makes the apply request 2.
    const int before = coordinator().count();
    probe.clickFormatApply();
    EXPECT_TRUE(probe.isApplyingFormat());
    EXPECT_FALSE(probe.isEnabled(Control::format));
    EXPECT_FALSE(probe.isFormatApplyEnabled());
    EXPECT_FALSE(probe.isFormatCloseEnabled());
    EXPECT_EQ(probe.formatApplyTitle(), "");
    ASSERT_EQ(coordinator().count(), before + 1);
    // Fields without an instruction are left out, so "Email" is absent. The extra parentheses keep
    // the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ(coordinator().request(before).formatInstructions, (QMap<QString, QString>{{"Name", "upper case"}}));

    // Calls the action directly, since the disabled Apply button would stop a click before the
    // check behind it is reached.
    probe.applyFormatInstructions();
    EXPECT_EQ(coordinator().count(), before + 1) << "a second apply while one runs is ignored";

    // Unlike the row preview, an apply is a single request, and its one answer carries the items
    // of both rows.
    coordinator().succeed(before, {FakePreviewCoordinator::item("Name", "ANN"), FakePreviewCoordinator::item("Email", "x")});
    EXPECT_FALSE(probe.isApplyingFormat());
    EXPECT_TRUE(probe.isEnabled(Control::format));
    EXPECT_TRUE(probe.isFormatPanelShown()) << "the panel stays open";
    EXPECT_TRUE(probe.isFormatApplyEnabled());
    EXPECT_EQ(probe.formatApplyTitle(), "Apply");
    EXPECT_EQ(probe.previewValue(0), "ANN");
    EXPECT_EQ(probe.formatInstruction(1), "upper case") << "rows rebuilt with what was typed";
    EXPECT_TRUE(host.calls.contains("message Format Applied"));
    EXPECT_TRUE(log.lines.contains("Format Apply success: updated items=2; panel remains open"));
}

TEST_F(CandidateWindowPreviewTest, AFailedApplyEndsTheBusyLookAndReportsTheError)
{
    showRow({"Name"}, {"Ann"});
    probe.click(Control::format);
    probe.clickFormatApply();
    // The apply was the latest request, so it is the last number.
    coordinator().fail(coordinator().count() - 1,
                       std::make_exception_ptr(SmartFillUXError(SmartFillUXError::Kind::invalidPreviewItems)));
    EXPECT_FALSE(probe.isApplyingFormat());
    EXPECT_TRUE(probe.isEnabled(Control::format));
    EXPECT_TRUE(probe.isFormatApplyEnabled());
    EXPECT_EQ(probe.formatApplyTitle(), "Apply");
    EXPECT_TRUE(host.calls.contains("format error"));
    EXPECT_FALSE(host.calls.contains("message Format Applied"));
    EXPECT_TRUE(log.lines.contains("Format Apply failed: error=Smart Fill Failed"));
    // A failed apply leaves the preview rows as they were.
    EXPECT_EQ(probe.previewValue(0), "Ann");
}

TEST_F(CandidateWindowPreviewTest, AnApplyAnsweredAfterTheRulesPreviewClosedShowsNothing)
{
    showRow({"Name"}, {"Ann"});
    probe.click(Control::format);
    probe.clickFormatApply();
    // Remembered now because the new preview adds a request of its own, after which the last
    // number would no longer be the apply.
    const int applyCall = coordinator().count() - 1;
    probe.click(Control::close);
    EXPECT_TRUE(host.calls.contains("cancel"));
    EXPECT_FALSE(probe.isFormatPanelShown());
    host.controller().open(PopupMode::smartSource, CandidateRows::sourceRows(stores.sources->sources));
    requestRow({"City"});

    // The late answer belongs to the closed preview. It has to end the busy state, but must
    // neither replace the "City" row nor be reported as success or failure.
    coordinator().succeed(applyCall, {FakePreviewCoordinator::item("Name", "stale")});
    EXPECT_FALSE(probe.isApplyingFormat());
    EXPECT_FALSE(probe.formatApplyTitle().isEmpty()) << "the busy look ended";
    EXPECT_FALSE(host.calls.contains("message Format Applied"));
    EXPECT_FALSE(host.calls.contains("format error"));
    EXPECT_EQ(state().previewItems.at(0).label, "City");
}

TEST_F(CandidateWindowPreviewTest, AClickJustOffTheOpenEditorIsTheEditorsAndKeepsTheEditOpen)
{
    showRow({"Name"}, {"Ann"});
    click(probe.previewValueCentre(0));
    ASSERT_TRUE(probe.isPreviewRowEditing(0));
    // Unlike a click on the row's label, which ends an edit, this point still belongs to the
    // editor. Advancing by zero gives a queued commit its chance to run, so the check after it
    // would notice one.
    click(probe.belowPreviewEditor(0));
    stores.environment.fakes.time->advance(0ms);
    EXPECT_TRUE(probe.isPreviewRowEditing(0));
    type("x");
    EXPECT_EQ(probe.previewEditText(0), "Annx") << "the keyboard stays with the editor, the caret at the end";
}

TEST_F(CandidateWindowPreviewTest, AClickOnThePanelTakesTheKeyboardBackFromTheRules)
{
    showRow({"Name"}, {"Ann"});
    probe.click(Control::format);
    ASSERT_TRUE(probe.formatPanelHoldsKeyboard());
    // The window counts the keyboard as its own while the rules panel has it, so the two are
    // treated as one unit.
    EXPECT_TRUE(window.holdsKeyboard());
    click(probe.previewValueCentre(0));
    // The focus is now held by the panel window itself, and the same click has also opened the
    // editor, so no second click is needed.
    EXPECT_TRUE(stores.environment.fakes.panelFocus->holds(quint32(window.winId())));
    EXPECT_TRUE(probe.isPreviewRowEditing(0));
}
