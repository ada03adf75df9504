/*
 * Drives the shared PasteService against fake clipboard, windows and clock, and compares what the
 * recorder saw with an exact timeline. An insert writes the clipboard at once, activates the
 * target if one was given, and then sends Ctrl+V to it. The delays run on the fake clock, so a
 * test must advance it or run it until idle before it reads the events.
 */
#include "app/paste/PasteService.h"

#include "platform/KeyCodes.h"
#include "platform/Platform.h"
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
    // The window id is derived from the pid, so apps with different pids, such as 100 and 7 below,
    // also get different windows.
    app.window = quint32(pid);
    app.wmClass = wmClass;
    return app;
}

class PasteServiceTest : public testing::Test {
protected:
    // Finishes any delayed step while the fakes still exist, because the service is shared and
    // could otherwise carry pending work into the next test.
    void TearDown() override { EXPECT_TRUE(fakes.time->runUntilIdle()); }

    testsupport::FakeEnvironment env;
    platform::fake::FakePlatform& fakes = env.fakes;
    const RunningApp editor = makeApp(100, QStringLiteral("editor"));
    const RunningApp panelHost = makeApp(7, QStringLiteral("vendrigal"));
};

TEST_F(PasteServiceTest, WritesTheClipboardActivatesTheTargetAndPastesIntoIt)
{
    // The paste panel had the focus; the remembered application is behind it.
    fakes.windows->focused = panelHost;
    PasteService::shared().insert(QStringLiteral("hello"), editor);
    ASSERT_TRUE(fakes.time->runUntilIdle());

    // Activation follows the clipboard write by 50 ms and the key press follows activation by
    // another 50 ms, which puts Ctrl+V at 100 ms.
    const QList<RecordedEvent> expected =
        QList<RecordedEvent>{{0ms, QStringLiteral("clipboard set hello")}, {50ms, QStringLiteral("activate editor")}}
        + ctrlKey(100ms, platform::KeyCode::v, QStringLiteral("editor"));
    EXPECT_EQ(fakes.recorder->events(), expected);
    // The pasted text stays on the clipboard.
    EXPECT_EQ(fakes.clipboard->contents, QStringLiteral("hello"));
}

TEST_F(PasteServiceTest, WithoutATargetPastesIntoTheFocusedWindowAfterOneHundredMilliseconds)
{
    fakes.windows->focused = editor;
    PasteService::shared().insert(QStringLiteral("to the front"), std::nullopt);
    EXPECT_EQ(fakes.clipboard->contents, QStringLiteral("to the front"));
    ASSERT_TRUE(fakes.time->runUntilIdle());

    // There is no activate event without a target, yet the keys still wait until 100 ms.
    const QList<RecordedEvent> expected = QList<RecordedEvent>{{0ms, QStringLiteral("clipboard set to the front")}}
        + ctrlKey(100ms, platform::KeyCode::v, QStringLiteral("editor"));
    EXPECT_EQ(fakes.recorder->events(), expected);
}

TEST_F(PasteServiceTest, ASecondInsertWithinTheFirstOnesDelaysWaitsForItsCtrlV)
{
    fakes.windows->focused = editor;
    PasteService::shared().insert(QStringLiteral("first"), editor);
    // The clock stands at 30 ms here, before the first insert has even activated its target.
    // Starting the second one now would replace "first" before its Ctrl+V at 100 ms. It starts at
    // 130 ms instead and keeps the same spacing: 180 ms for activation, 230 ms for the keys.
    fakes.time->advance(30ms);
    PasteService::shared().insert(QStringLiteral("second"), editor);
    ASSERT_TRUE(fakes.time->runUntilIdle());

    // Each Ctrl+V pastes its own text: the second text is written only after the first Ctrl+V.
    const QList<RecordedEvent> expected =
        QList<RecordedEvent>{{0ms, QStringLiteral("clipboard set first")}, {50ms, QStringLiteral("activate editor")}}
        + ctrlKey(100ms, platform::KeyCode::v, QStringLiteral("editor"))
        + QList<RecordedEvent>{{130ms, QStringLiteral("clipboard set second")}, {180ms, QStringLiteral("activate editor")}}
        + ctrlKey(230ms, platform::KeyCode::v, QStringLiteral("editor"));
    EXPECT_EQ(fakes.recorder->events(), expected);
}

TEST_F(PasteServiceTest, NothingIsTypedElsewhereWhenTheTargetDoesNotTakeTheFocus)
{
    fakes.windows->focused = panelHost;
    // Activation is still recorded but the focus stays on the panel host. The service tries twice,
    // then gives up without sending a key, and the text remains on the clipboard for a manual
    // paste.
    fakes.windows->activationMovesFocus = false;
    testsupport::LogCapture log;
    PasteService::shared().insert(QStringLiteral("kept"), editor);
    ASSERT_TRUE(fakes.time->runUntilIdle());

    EXPECT_EQ(fakes.recorder->descriptions(),
              QStringList({"clipboard set kept", "activate editor", "activate editor"}));
    EXPECT_EQ(fakes.clipboard->contents, QStringLiteral("kept"));
    EXPECT_EQ(log.lines, QStringList({"[PasteManager] Keys not sent: editor did not take the input focus"}));

    // The service is free for the next insert.
    fakes.windows->activationMovesFocus = true;
    fakes.recorder->clear();
    PasteService::shared().insert(QStringLiteral("next"), editor);
    ASSERT_TRUE(fakes.time->runUntilIdle());
    EXPECT_TRUE(fakes.recorder->descriptions().contains(QStringLiteral("key down 9 -> editor")));
}

} // namespace
