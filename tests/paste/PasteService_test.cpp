/*
 * Exercises PasteService against a simulated desktop, clipboard and clock. An insert writes the
 * text to the clipboard, activates the target application if one is given, and sends Ctrl+V; the
 * fakes record these steps with their simulated times, and the tests compare that record with the
 * expected schedule. Tests move time on with advance() and runUntilIdle(), so they choose the
 * moment at which the target reads the clipboard. That read decides when a later insert or another
 * clipboard writer may go ahead.
 */
#include "paste/PasteService.h"

#include "system/PermissionManager.h"
#include "support/KeyTimeline.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using platform::RunningApp;
using platform::fake::RecordedEvent;
using testsupport::ctrlKey;

namespace {

RunningApp makeApp(qint64 pid, const QString& wmClass)
{
    RunningApp app;
    app.pid = pid;
    // The window id is taken from the pid, so applications with different small pids also differ
    // in their window.
    app.window = quint32(pid);
    app.wmClass = wmClass;
    return app;
}

class PasteServiceTest : public testing::Test {
protected:
    // Drains what is still scheduled while the fixture's members are alive, and fails the test if
    // the work does not come to an end.
    void TearDown() override { EXPECT_TRUE(fakes.time->runUntilIdle()); }

    // The order of these members matters: the fakes exist before the objects that run on them and
    // are destroyed after them, and permissions, keys and pastes are each built from the one
    // before.
    testsupport::FakeEnvironment env;
    platform::fake::FakePlatform& fakes = env.fakes;
    const RunningApp editor = makeApp(100, QStringLiteral("editor"));
    const RunningApp panelHost = makeApp(7, QStringLiteral("vendrigal"));
    PermissionManager permissions;
    PasteManager keys{permissions};
    PasteService pastes{keys};
};

TEST_F(PasteServiceTest, WritesTheClipboardActivatesTheTargetAndPastesIntoIt)
{
    // The paste panel had the focus; the remembered application is behind it.
    fakes.windows->focused = panelHost;
    pastes.insert(QStringLiteral("hello"), editor);
    ASSERT_TRUE(fakes.time->runUntilIdle());

    const QList<RecordedEvent> expected =
        QList<RecordedEvent>{{0ms, QStringLiteral("clipboard set hello")}, {50ms, QStringLiteral("activate editor")}}
        + ctrlKey(100ms, Qt::Key_V, QStringLiteral("editor"));
    EXPECT_EQ(fakes.recorder->events(), expected);
    // The pasted text stays on the clipboard.
    EXPECT_EQ(fakes.clipboard->contents, QStringLiteral("hello"));
}

TEST_F(PasteServiceTest, WithoutATargetPastesIntoTheFocusedWindowAfterOneHundredMilliseconds)
{
    fakes.windows->focused = editor;
    // Without a target there is no activation step, yet the keys still go out at 100 ms, the same
    // time as with a target.
    pastes.insert(QStringLiteral("to the front"), std::nullopt);
    EXPECT_EQ(fakes.clipboard->contents, QStringLiteral("to the front"));
    ASSERT_TRUE(fakes.time->runUntilIdle());

    const QList<RecordedEvent> expected = QList<RecordedEvent>{{0ms, QStringLiteral("clipboard set to the front")}}
        + ctrlKey(100ms, Qt::Key_V, QStringLiteral("editor"));
    EXPECT_EQ(fakes.recorder->events(), expected);
}

TEST_F(PasteServiceTest, ASecondInsertWithinTheFirstOnesDelaysWaitsForItsCtrlV)
{
    fakes.windows->focused = editor;
    pastes.insert(QStringLiteral("first"), editor);
    // The second insert comes at 30 ms, before the first one's activation at 50 ms and its keys at
    // 100 ms.
    fakes.time->advance(30ms);
    pastes.insert(QStringLiteral("second"), editor);
    // The editor reads the clipboard as it handles the V.
    fakes.time->advance(85ms);
    fakes.clipboard->readByOtherApplication();
    ASSERT_TRUE(fakes.time->runUntilIdle());

    // Each Ctrl+V pastes its own text: the second text is written only after the first Ctrl+V.
    QList<RecordedEvent> firstCtrlV = ctrlKey(100ms, Qt::Key_V, QStringLiteral("editor"));
    // 30 ms + 85 ms puts the read at 115 ms, after the first two key events. The second text then
    // starts its own full schedule at 130 ms: activation 50 ms later at 180 ms, keys 100 ms later
    // at 230 ms.
    firstCtrlV.insert(2, {115ms, QStringLiteral("clipboard read first")});
    const QList<RecordedEvent> expected =
        QList<RecordedEvent>{{0ms, QStringLiteral("clipboard set first")}, {50ms, QStringLiteral("activate editor")}}
        + firstCtrlV
        + QList<RecordedEvent>{{130ms, QStringLiteral("clipboard set second")}, {180ms, QStringLiteral("activate editor")}}
        + ctrlKey(230ms, Qt::Key_V, QStringLiteral("editor"));
    EXPECT_EQ(fakes.recorder->events(), expected);
}

// The target reads the clipboard only when it handles its Ctrl+V, which may come after the keys were
// sent: the next text waits for that read, a second at most.
TEST_F(PasteServiceTest, TheNextTextWaitsUntilTheTargetReadTheEarlierOne)
{
    // With a read at 400 ms the second text is written at that very moment. Without one, the wait
    // that starts at 130 ms runs out after 1000 ms, at 1130 ms.
    const struct {
        const char* name;
        std::optional<std::chrono::milliseconds> readAt;
        std::chrono::milliseconds secondWrittenAt;
    } cases[] = {
        {"read after the keys", 400ms, 400ms},
        {"never read", std::nullopt, 1130ms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new environment starts the clock and the record from zero, but pastes is shared by
        // both cases, so one case must run until idle before the next begins.
        testsupport::FakeEnvironment fresh;
        fresh.fakes.windows->focused = editor;
        pastes.insert(QStringLiteral("first"), editor);
        pastes.insert(QStringLiteral("second"), editor);
        if (c.readAt) {
            fresh.fakes.time->advance(*c.readAt);
            fresh.fakes.clipboard->readByOtherApplication();
        }
        ASSERT_TRUE(fresh.fakes.time->runUntilIdle());
        QList<RecordedEvent> writes;
        for (const RecordedEvent& event : fresh.fakes.recorder->events())
            if (event.what.startsWith(QStringLiteral("clipboard set")))
                writes.append(event);
        // Stops here on a wrong count, because at(1) below needs two entries.
        ASSERT_EQ(writes.size(), 2);
        EXPECT_EQ(writes.at(1), (RecordedEvent{c.secondWrittenAt, QStringLiteral("clipboard set second")}));
    }
}

TEST_F(PasteServiceTest, AClipboardWriteBackWaitsForThePastesRead)
{
    fakes.windows->focused = editor;
    pastes.insert(QStringLiteral("pasted"), editor);
    fakes.time->advance(10ms);
    // A capture ends meanwhile and gives back the text it found.
    bool written = false;
    fakes.clipboard->afterPendingRead([&] {
        fakes.clipboard->setText(QStringLiteral("given back"));
        written = true;
    });
    // At 210 ms the paste's keys are long sent, but its text is unread, so the callback must still
    // be held back. The read then runs it at once, without any further advance of the clock.
    fakes.time->advance(200ms);
    EXPECT_FALSE(written);
    fakes.clipboard->readByOtherApplication();
    EXPECT_TRUE(written);
    EXPECT_EQ(fakes.recorder->descriptions().filter(QStringLiteral("clipboard")),
              QStringList({"clipboard set pasted", "clipboard read pasted", "clipboard set given back"}));
}

TEST_F(PasteServiceTest, NothingIsTypedElsewhereWhenTheTargetDoesNotTakeTheFocus)
{
    fakes.windows->focused = panelHost;
    // The activation request is still recorded, but the focus stays on the panel. Two attempts are
    // expected, then the insert gives up without any key event.
    fakes.windows->activationMovesFocus = false;
    testsupport::LogCapture log;
    pastes.insert(QStringLiteral("kept"), editor);
    ASSERT_TRUE(fakes.time->runUntilIdle());

    EXPECT_EQ(fakes.recorder->descriptions(),
              QStringList({"clipboard set kept", "activate editor", "activate editor"}));
    EXPECT_EQ(fakes.clipboard->contents, QStringLiteral("kept"));
    EXPECT_EQ(log.lines, QStringList({"[PasteManager] Keys not sent: editor did not take the input focus"}));

    // The service is free for the next insert.
    fakes.windows->activationMovesFocus = true;
    // Clearing the record leaves the check below with the second insert's events alone; a failed
    // insert that kept the queue blocked would show up as a missing key event.
    fakes.recorder->clear();
    pastes.insert(QStringLiteral("next"), editor);
    ASSERT_TRUE(fakes.time->runUntilIdle());
    EXPECT_TRUE(fakes.recorder->descriptions().contains(QStringLiteral("key down v -> editor")));
}

} // namespace
