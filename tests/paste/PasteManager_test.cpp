/*
 * Drives PasteManager against a fake platform with a manual clock and checks the key events it
 * sends and the clipboard watch it runs. Key tests start a simulated copy, cut or paste, let the
 * clock run until idle and read the recorder. Watch tests start checkClipboard, change the
 * clipboard or the permissions at a chosen fake time and note which callback came and when. Table
 * tests build a new fake environment for each row while reusing the fixture's manager, whose calls
 * then reach the new fakes.
 */
#include "paste/PasteManager.h"
#include "system/ScopedPermissions.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using platform::RunningApp;
using platform::fake::RecordedEvent;

namespace {

RunningApp editorApp()
{
    RunningApp app;
    app.pid = 4242;
    app.window = 0x400006;
    app.wmClass = QStringLiteral("editor");
    return app;
}

class PasteManagerTest : public testing::Test {
protected:
    // The outcome of one watch: the text found, or a failure, with the fake time it was reported at.
    struct Outcome {
        // Stays empty unless the success callback runs, so a test can tell a failure from a text
        // that was found.
        std::optional<QString> detected;
        bool failed = false;
        // The start value of -1 ms cannot be mistaken for a report at time 0, which is when the
        // first look takes place.
        std::chrono::milliseconds at{-1};
    };

    // The callbacks keep a reference to outcome, so it must outlive the watch; tests run the clock
    // until the watch has ended before outcome goes out of scope.
    void watch(Outcome& outcome, qint64 preCount, std::optional<QString> preString, int maxAttempts)
    {
        // The 0 is the attempt to start from. With maxAttempts at 15 the attempts run from 0 to
        // 15, which makes 16 looks.
        manager.checkClipboard(
            preCount, std::move(preString), 0, maxAttempts,
            [&outcome, this](const QString& text) {
                outcome.detected = text;
                outcome.at = fakes.time->monotonic();
            },
            [&outcome, this] {
                outcome.failed = true;
                outcome.at = fakes.time->monotonic();
            });
    }

    // Members are built in this order and destroyed in reverse, so the fake platform exists before
    // the manager is created and outlasts it.
    testsupport::FakeEnvironment env;
    platform::fake::FakePlatform& fakes = env.fakes;
    PermissionManager permissionManager;
    // The two flags are operational and terminating, in the order that set() takes them later. The
    // fixture starts operational and not terminating, since a watch fails at once otherwise.
    testsupport::ScopedPermissions permissions{permissionManager, true, false};
    testsupport::LogCapture log;
    PasteManager manager{permissionManager};
};

TEST_F(PasteManagerTest, CtrlVToAProcessIsFourEventsTenMillisecondsApart)
{
    const RunningApp editor = editorApp();
    // The target already has the focus, so no activation is expected in front of the key events.
    fakes.windows->focused = editor;
    manager.simulateCtrlKey(Qt::Key_V, editor);
    ASSERT_TRUE(fakes.time->runUntilIdle());

    const QList<RecordedEvent> expected = {
        {0ms, QStringLiteral("key down Control_L -> editor")},
        {10ms, QStringLiteral("key down v -> editor")},
        {20ms, QStringLiteral("key up v -> editor")},
        {30ms, QStringLiteral("key up Control_L -> editor")},
    };
    EXPECT_EQ(fakes.recorder->events(), expected);
}

// The fake has no focused window here, so the recorder names the receiver "none".
TEST_F(PasteManagerTest, CopyCutPasteAndSingleKeysWithoutATargetGoToTheFocusedWindow)
{
    manager.simulateCopy();
    manager.simulateCut();
    manager.simulatePaste();
    manager.simulateKeyPress(Qt::Key_Down, std::nullopt);
    ASSERT_TRUE(fakes.time->runUntilIdle());
    EXPECT_EQ(fakes.recorder->descriptions(),
              QStringList({"key down Control_L -> none", "key down c -> none", "key up c -> none",
                           "key up Control_L -> none", "key down Control_L -> none", "key down x -> none",
                           "key up x -> none", "key up Control_L -> none", "key down Control_L -> none",
                           "key down v -> none", "key up v -> none", "key up Control_L -> none",
                           "key down Down -> none", "key up Down -> none"}));
    // Each of the three chords spans 30 ms and the next starts where the last one ended, so Down
    // goes down at 90 ms and comes up at 100 ms. An overlap or an extra pause between the calls
    // would change this sum.
    EXPECT_EQ(fakes.recorder->events().last().at, 3 * 30ms + 10ms);
}

TEST_F(PasteManagerTest, KeysForATargetThatNeverTakesTheFocusAreNotSent)
{
    // The activation request is still recorded, but the focus stays where it was. This separates
    // asking for the focus from having it.
    fakes.windows->activationMovesFocus = false;
    std::optional<bool> sent;
    manager.simulatePaste(editorApp(), [&sent](bool result) { sent = result; });
    ASSERT_TRUE(fakes.time->runUntilIdle());
    // An optional without a value does not equal false, so this also fails if the callback was
    // never called.
    EXPECT_EQ(sent, false);
    EXPECT_EQ(fakes.recorder->descriptions(), QStringList({"activate editor"}));
    EXPECT_EQ(log.lines, QStringList({"[PasteManager] Keys not sent: editor did not take the input focus"}));
}

// A terminal runs a program that Ctrl+C would interrupt and takes Ctrl+V as a literal character; its copy
// takes the PRIMARY selection. What has the keyboard focus decides: an editor with a terminal tab is a
// terminal only while that tab has the focus.
TEST_F(PasteManagerTest, CopyCutAndPasteUseTheKeysOfTheTargetsKind)
{
    const QStringList ctrlC = {"Control_L down", "c down", "c up", "Control_L up"};
    const QStringList ctrlX = {"Control_L down", "x down", "x up", "Control_L up"};
    const QStringList ctrlV = {"Control_L down", "v down", "v up", "Control_L up"};
    const QStringList ctrlShiftV = {"Control_L down", "Shift_L down", "v down", "v up", "Shift_L up", "Control_L up"};
    // A terminal copy sends no keys: the selected text is written straight to the clipboard, which
    // shows up as this single event.
    const QStringList fromSelection = {"clipboard set selected words"};
    const std::optional<QString> unknown;
    // An empty list means that nothing may be sent and that the callback must report false, as for
    // cut in each terminal row and for paste in XTerm. The three Geany rows hold a pseudo terminal
    // alike, and only the role of the focused element differs between them.
    const struct {
        const char* wmClass;
        std::optional<QString> focusedRole;
        bool holdsPseudoTerminal;
        QStringList copy;
        QStringList cut;
        QStringList paste;
    } cases[] = {
        {"Mousepad", unknown, false, ctrlC, ctrlX, ctrlV},
        {"Sakura", unknown, true, fromSelection, {}, ctrlShiftV},
        {"Gnome-terminal", unknown, false, fromSelection, {}, ctrlShiftV},
        {"Termit", unknown, true, fromSelection, {}, ctrlShiftV},
        {"XTerm", unknown, true, fromSelection, {}, {}},
        {"Geany", QStringLiteral("text"), true, ctrlC, ctrlX, ctrlV},
        {"Geany", QStringLiteral("terminal"), true, fromSelection, {}, ctrlShiftV},
        {"Geany", unknown, true, ctrlC, ctrlX, ctrlV},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.wmClass) + " " + c.focusedRole.value_or("?").toStdString());
        // The manager belongs to the fixture, but its events land in this environment's recorder,
        // so it has to be built before the manager is called.
        testsupport::FakeEnvironment fresh;
        RunningApp app = editorApp();
        app.wmClass = QString::fromLatin1(c.wmClass);
        fresh.fakes.windows->front = app;
        // With the focus already on the application no activation is recorded, which would
        // otherwise appear among the expected actions.
        fresh.fakes.windows->focused = app;
        if (c.holdsPseudoTerminal)
            fresh.fakes.windows->pseudoTerminalPids.insert(app.pid);
        // For an unknown role no entry is made at all, so the manager has to decide without one.
        if (c.focusedRole)
            fresh.fakes.accessibleFocus->rolesByPid.insert(app.pid, *c.focusedRole);
        // The last Geany row and the Termit row both hold a pseudo terminal and report no role.
        // This declared kind is set for geany alone, and the expected keys differ: Ctrl+C for
        // Geany, the selection for Termit.
        fresh.fakes.workspace->declaredKinds.insert("geany", platform::ApplicationKind::other);
        fresh.fakes.clipboard->selection = QStringLiteral("selected words");
        // Copy, cut and paste share one signature, so a member pointer lets the same steps serve
        // all three.
        const auto actionsOf = [&](void (PasteManager::*simulate)(const PasteManager::Target&, PasteManager::Done),
                                   const PasteManager::Target& target) {
            // Without clearing, the events of the previous call would be counted as part of this
            // one.
            fresh.fakes.recorder->clear();
            std::optional<bool> done;
            (manager.*simulate)(target, [&done](bool result) { done = result; });
            EXPECT_TRUE(fresh.fakes.time->runUntilIdle());
            QStringList actions;
            // Reduces "key down c -> editor" to "c down" by taking the third word and then the
            // second, which drops the receiver. Other events, such as the clipboard write, are
            // kept whole.
            for (const QString& event : fresh.fakes.recorder->descriptions())
                actions.append(event.startsWith("key ") ? event.section(' ', 2, 2) + ' ' + event.section(' ', 1, 1)
                                                        : event);
            // Ties the reported result to what happened: true exactly when something was recorded.
            // A callback that never ran leaves done without a value and fails in both cases.
            EXPECT_EQ(done, !actions.isEmpty());
            return actions;
        };
        // With the application as the target, and as the front application when there is none.
        for (const PasteManager::Target& target : {PasteManager::Target(app), PasteManager::Target()}) {
            EXPECT_EQ(actionsOf(&PasteManager::simulateCopy, target), c.copy);
            EXPECT_EQ(actionsOf(&PasteManager::simulateCut, target), c.cut);
            EXPECT_EQ(actionsOf(&PasteManager::simulatePaste, target), c.paste);
        }
    }
}

// Nothing selected in the terminal: nothing is copied, and the clipboard is left as it was.
TEST_F(PasteManagerTest, ATerminalWithoutASelectionCopiesNothing)
{
    RunningApp terminal = editorApp();
    terminal.wmClass = QStringLiteral("Termit");
    fakes.windows->pseudoTerminalPids.insert(terminal.pid);
    for (const std::optional<QString>& selection : {std::optional<QString>(), std::optional<QString>("")}) {
        fakes.clipboard->selection = selection;
        std::optional<bool> copied;
        manager.simulateCopy(terminal, [&copied](bool result) { copied = result; });
        // The clock has not been run, so the refusal must be reported before simulateCopy returns.
        EXPECT_EQ(copied, false);
    }
    EXPECT_TRUE(fakes.recorder->descriptions().isEmpty());
}

TEST_F(PasteManagerTest, ReportsNewTextAtTheLookThatFindsIt)
{
    // Looks fall at 0, 50, 100 and 150 ms, so a text arriving at 120 ms is found at 150 ms. A text
    // counts as new if the change count moved or if it differs from the earlier one; a moved count
    // without text is not enough, and the watch goes on to its last look at 750 ms.
    const struct {
        const char* name;
        std::optional<QString> before;   // the earlier text
        bool countChanges;                // whether the change count moves
        std::optional<QString> arriving; // what the other application copies at 120 ms
        std::optional<QString> detected;
        std::chrono::milliseconds at;
    } cases[] = {
        {"changed count with a new text", QStringLiteral("old"), true, QStringLiteral("new"), QStringLiteral("new"), 150ms},
        {"changed count with the same text", QStringLiteral("same"), true, QStringLiteral("same"), QStringLiteral("same"), 150ms},
        {"unchanged count, other text", QStringLiteral("old"), false, QStringLiteral("other"), QStringLiteral("other"), 150ms},
        {"no earlier text", std::nullopt, false, QStringLiteral("first"), QStringLiteral("first"), 150ms},
        {"changed count but no text", QStringLiteral("old"), true, std::nullopt, std::nullopt, 750ms},
        {"changed count but an empty text", QStringLiteral("old"), true, QString(), std::nullopt, 750ms},
        {"unchanged count, same text", QStringLiteral("same"), false, QStringLiteral("same"), std::nullopt, 750ms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::FakeEnvironment fresh;
        platform::fake::FakePlatform& f = fresh.fakes;
        // The clipboard starts with the earlier text and its current count, so the looks before
        // 120 ms have nothing new to report.
        f.clipboard->contents = c.before;
        Outcome outcome;
        manager.checkClipboard(
            f.clipboard->count, c.before, 0, 15,
            [&](const QString& text) {
                outcome.detected = text;
                outcome.at = f.time->monotonic();
            },
            [&] {
                outcome.failed = true;
                outcome.at = f.time->monotonic();
            });
        f.time->advance(120ms);
        if (c.countChanges) {
            // This path also moves the change count, while setting contents directly in the other
            // branch leaves the count as it was.
            f.clipboard->copyFromOtherApplication(c.arriving);
        } else {
            f.clipboard->contents = c.arriving;
        }
        EXPECT_TRUE(f.time->runUntilIdle());
        EXPECT_EQ(outcome.detected, c.detected);
        // Exactly one of the two outcomes is expected: failure if and only if no text was
        // detected.
        EXPECT_EQ(outcome.failed, !c.detected.has_value());
        EXPECT_EQ(outcome.at, c.at);
    }
}

TEST_F(PasteManagerTest, SixteenLooksFindingNothingFailAtSevenHundredFiftyMilliseconds)
{
    fakes.clipboard->contents = QStringLiteral("unchanged");
    // Count the looks by the scheduled follow-ups: one at once, then one every 50 ms.
    Outcome outcome;
    watch(outcome, fakes.clipboard->count, QStringLiteral("unchanged"), 15);
    // The first look happens inside the call to watch, before the clock moves, so the count starts
    // at 1.
    int looks = 1;
    while (fakes.time->pendingCount() > 0) {
        // A step equal to the interval runs one look per round. After the last look nothing is
        // pending and the loop ends: 1 + 15 = 16 looks, the last at 15 * 50 = 750 ms.
        fakes.time->advance(50ms);
        ++looks;
    }
    EXPECT_EQ(looks, 16);
    EXPECT_TRUE(outcome.failed);
    EXPECT_EQ(outcome.at, 750ms);
}

TEST_F(PasteManagerTest, TheWatchFailsAtOnceWhenTheProgramIsNotOperationalOrTerminating)
{
    const struct {
        bool operational;
        // Either condition is enough to stop the watch: not operational, terminating, or both.
        bool terminating;
    } gates[] = {{false, false}, {true, true}, {false, true}};
    for (const auto& gate : gates) {
        testsupport::FakeEnvironment fresh;
        permissions.set(gate.operational, gate.terminating);
        // With no earlier text to compare, this text would be reported at the first look, so a
        // failure here can only come from the gate.
        fresh.fakes.clipboard->copyFromOtherApplication(QStringLiteral("would be new"));
        Outcome outcome;
        manager.checkClipboard(
            0, std::nullopt, 0, 15, [&](const QString& text) { outcome.detected = text; },
            [&] { outcome.failed = true; });
        EXPECT_TRUE(outcome.failed);
        EXPECT_EQ(outcome.detected, std::nullopt);
        // The failure came without running the clock, and no later look may remain scheduled
        // behind it.
        EXPECT_EQ(fresh.fakes.time->pendingCount(), 0);
    }
}

TEST_F(PasteManagerTest, AWatchInProgressFailsAtTheNextLookOnceThePermissionIsGone)
{
    Outcome outcome;
    watch(outcome, fakes.clipboard->count, std::nullopt, 30);
    // The looks at 0, 50 and 100 ms have passed without a text, and the next one is due at 150 ms.
    fakes.time->advance(110ms);
    permissions.set(false, false);
    // The text is there before the next look, which shows that the permission is checked again at
    // each look and outranks a new text.
    fakes.clipboard->copyFromOtherApplication(QStringLiteral("too late"));
    EXPECT_TRUE(fakes.time->runUntilIdle());
    EXPECT_TRUE(outcome.failed);
    EXPECT_EQ(outcome.detected, std::nullopt);
    // The watch ends at the first look after the change, not at the moment of the change at 110 ms
    // nor after all its attempts.
    EXPECT_EQ(outcome.at, 150ms);
}

} // namespace
