/*
 * Presses are run against fakes that write every key event, activation and release into one
 * recorder, stamped with the fake time. A test sets which application has the focus, asks for a
 * press, moves the fake time by hand or until nothing is pending, and compares the recorded list.
 * The focus has to be set before the call, because the first event goes out within it. The last
 * test puts real timers in place of the fake time to show that the event loop keeps running
 * between the steps.
 */
#include "platform/Platform.h"
#include "platform/runtime/SystemClock.h"
#include "platform/runtime/TimerScheduler.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using platform::RunningApp;
using platform::fake::RecordedEvent;

namespace {

// The window id follows from the pid, 100 giving 1600 and 200 giving 3200, so the two applications
// used here differ in window as well as in pid.
RunningApp app(qint64 pid, const QString& wmClass)
{
    RunningApp a;
    a.pid = pid;
    a.window = quint32(pid * 16);
    a.wmClass = wmClass;
    return a;
}

class KeyboardTest : public testing::Test {
protected:
    // Presses and runs the fake time until the press is done; returns what `done` reported.
    std::optional<bool> press(QKeyCombination keys, const std::optional<RunningApp>& target)
    {
        // Stays empty when the press never reports, so a comparison with either true or false also
        // fails for a lost callback. The callback writes to this local, so the time must run until
        // idle before the function returns.
        std::optional<bool> sent;
        platform::keyboard().press(keys, target, [&sent](bool result) { sent = result; });
        EXPECT_TRUE(fakes.time->runUntilIdle());
        return sent;
    }

    // Declared before `fakes`, which refers into it: members are built in the order of
    // declaration.
    testsupport::FakeEnvironment env;
    platform::fake::FakePlatform& fakes = env.fakes;
    const RunningApp editor = app(100, QStringLiteral("editor"));
    const RunningApp browser = app(200, QStringLiteral("browser"));
};

TEST_F(KeyboardTest, ACombinationIsModifierDownKeyDownKeyUpModifierUpTenMillisecondsApart)
{
    // With no target given, the keys go to whatever has the focus; the recorder names it after the
    // arrow.
    fakes.windows->focused = editor;
    EXPECT_EQ(press(Qt::CTRL | Qt::Key_V, std::nullopt), true);

    const QList<RecordedEvent> expected = {
        {0ms, QStringLiteral("key down Control_L -> editor")},
        {10ms, QStringLiteral("key down v -> editor")},
        {20ms, QStringLiteral("key up v -> editor")},
        {30ms, QStringLiteral("key up Control_L -> editor")},
    };
    EXPECT_EQ(fakes.recorder->events(), expected);
}

TEST_F(KeyboardTest, SeveralModifiersGoDownInOrderAndComeUpInReverse)
{
    // The modifiers are combined into one set of bits, so the order written here is lost. The
    // keyboard applies its own: Ctrl, Alt, Shift, Super, with Qt's Meta sent as Super_L. Nothing
    // has the focus, hence "none".
    press(Qt::SHIFT | Qt::ALT | Qt::CTRL | Qt::META | Qt::Key_S, std::nullopt);
    EXPECT_EQ(fakes.recorder->descriptions(),
              QStringList({"key down Control_L -> none", "key down Alt_L -> none", "key down Shift_L -> none",
                           "key down Super_L -> none", "key down s -> none", "key up s -> none",
                           "key up Super_L -> none", "key up Shift_L -> none", "key up Alt_L -> none",
                           "key up Control_L -> none"}));
}

TEST_F(KeyboardTest, ASingleKeyIsDownAndUpWithoutModifiers)
{
    press(QKeyCombination(Qt::Key_Right), std::nullopt);
    // Without a modifier the key itself goes down at 0 ms, not at 10 ms.
    const QList<RecordedEvent> expected = {
        {0ms, QStringLiteral("key down Right -> none")},
        {10ms, QStringLiteral("key up Right -> none")},
    };
    EXPECT_EQ(fakes.recorder->events(), expected);
}

TEST_F(KeyboardTest, KeysStillHeldByTheUserAreReleasedBeforeTheCombination)
{
    // The user still holds Alt and C of the hot key Alt+C.
    fakes.keyboard->heldKeys = {Qt::Key_Alt, Qt::Key_C};
    // An Alt still down would turn this into Ctrl+Alt+C for the receiving program, and a C already
    // down could not be pressed afresh.
    press(Qt::CTRL | Qt::Key_C, std::nullopt);

    const QStringList events = fakes.recorder->descriptions();
    // Two releases and the four events of Ctrl+C. A shorter list ends the test here, before an
    // index below could run past its end.
    ASSERT_EQ(events.size(), 6);
    EXPECT_EQ(events.mid(0, 2), QStringList({"release held Alt_L", "release held c"}));
    EXPECT_EQ(events.at(2), QStringLiteral("key down Control_L -> none"));
    EXPECT_TRUE(fakes.keyboard->heldKeys.isEmpty());
}

// Another program sending keys (a remote desktop, a script) shares the keyboard: its release of Ctrl
// lifts ours too, and V would be typed bare.
TEST_F(KeyboardTest, AModifierReleasedElsewhereIsPressedAgainRightBeforeTheKey)
{
    // `releasedAt` picks the gap between two events. With Ctrl alone V goes down at 10 ms, so 5 ms
    // lies before it and 15 ms after it; with Ctrl+Shift V goes down at 20 ms, so 15 ms lies
    // between Shift and V.
    const struct {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        std::chrono::milliseconds releasedAt;
        Qt::Key releasedKey;
        QStringList expected;
    } cases[] = {
        {"Ctrl released before V", Qt::ControlModifier, 5ms, Qt::Key_Control,
         {"key down Control_L -> editor", "released elsewhere Control_L", "key down Control_L -> editor",
          "key down v -> editor", "key up v -> editor", "key up Control_L -> editor"}},
        {"Shift of Ctrl+Shift released before V", Qt::ControlModifier | Qt::ShiftModifier, 15ms,
         Qt::Key_Shift,
         {"key down Control_L -> editor", "key down Shift_L -> editor", "released elsewhere Shift_L",
          "key down Shift_L -> editor", "key down v -> editor", "key up v -> editor", "key up Shift_L -> editor",
          "key up Control_L -> editor"}},
        {"Ctrl released once V is down", Qt::ControlModifier, 15ms, Qt::Key_Control,
         {"key down Control_L -> editor", "key down v -> editor", "released elsewhere Control_L",
          "key up v -> editor", "key up Control_L -> editor"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder and the fake time carry over from case to case, so the events of the case
        // before are dropped first.
        fakes.recorder->clear();
        fakes.windows->focused = editor;
        bool sent = false;
        platform::keyboard().press(QKeyCombination(c.modifiers, Qt::Key_V), std::nullopt, [&sent](bool s) { sent = s; });
        // Counts from the present fake time, at which this press began, so earlier cases that
        // moved the clock do not matter.
        fakes.time->advance(c.releasedAt);
        fakes.keyboard->releaseElsewhere(c.releasedKey);
        ASSERT_TRUE(fakes.time->runUntilIdle());
        EXPECT_TRUE(sent);
        // Once V is down a lost Ctrl is not pressed again, but its key up is still sent at the
        // end.
        EXPECT_EQ(fakes.recorder->descriptions(), c.expected);
    }
}

TEST_F(KeyboardTest, ATargetWithTheFocusReceivesTheKeysWithoutBeingActivatedAgain)
{
    fakes.windows->focused = editor;
    EXPECT_EQ(press(Qt::CTRL | Qt::Key_V, editor), true);
    EXPECT_FALSE(fakes.recorder->descriptions().contains(QStringLiteral("activate editor")));
    // An event at 0 ms also shows that no time was spent waiting for a focus already there.
    EXPECT_EQ(fakes.recorder->events().first(), (RecordedEvent{0ms, QStringLiteral("key down Control_L -> editor")}));
}

TEST_F(KeyboardTest, ATargetWithoutTheFocusIsActivatedFirst)
{
    fakes.windows->focused = browser;
    EXPECT_EQ(press(Qt::CTRL | Qt::Key_V, editor), true);
    const QStringList events = fakes.recorder->descriptions();
    // One activation and the four key events.
    ASSERT_EQ(events.size(), 5);
    EXPECT_EQ(events.first(), QStringLiteral("activate editor"));
    EXPECT_EQ(events.at(1), QStringLiteral("key down Control_L -> editor"));
}

TEST_F(KeyboardTest, NoKeysAreSentWhenTheTargetNeverGetsTheFocus)
{
    fakes.windows->focused = browser;
    fakes.windows->activationMovesFocus = false;
    // The held Alt makes an early release visible: held keys are left alone until the target has
    // the focus, so a press that fails leaves them as they were.
    fakes.keyboard->heldKeys = {Qt::Key_Alt};

    EXPECT_EQ(press(Qt::CTRL | Qt::Key_V, editor), false);

    // One activation, then half a second of waiting; nothing typed into the browser, nothing released.
    EXPECT_EQ(fakes.recorder->descriptions(), QStringList({"activate editor"}));
    // The fake time stops at the last timer that ran, so this is the moment the keyboard gave up.
    EXPECT_EQ(fakes.time->monotonic(), 500ms);
    EXPECT_EQ(fakes.keyboard->heldKeys, QList<Qt::Key>({Qt::Key_Alt}));
}

TEST_F(KeyboardTest, TheCallerReturnsAtOnceAndTheEventsFollowOnTimers)
{
    fakes.windows->focused = editor;
    bool done = false;
    platform::keyboard().press(Qt::CTRL | Qt::Key_V, std::nullopt, [&done](bool) { done = true; });

    // Only the first event went out with the call; the others wait for their timers.
    EXPECT_EQ(fakes.recorder->descriptions(), QStringList({"key down Control_L -> editor"}));
    EXPECT_FALSE(done);
    // By 20 ms Ctrl down, V down and V up are out. Only Ctrl up at 30 ms is left, and `done` is
    // reported together with it, not after a further delay.
    fakes.time->advance(20ms);
    EXPECT_EQ(fakes.recorder->descriptions().size(), 3);
    EXPECT_FALSE(done);
    fakes.time->advance(10ms);
    EXPECT_TRUE(done);
    EXPECT_EQ(fakes.time->pendingCount(), 0);
}

TEST_F(KeyboardTest, APressAskedForWhileAnotherRunsFollowsIt)
{
    fakes.windows->focused = browser;
    QStringList finished;
    platform::keyboard().press(Qt::CTRL | Qt::Key_C, editor,
                               [&](bool sent) { finished.append(sent ? "first sent" : "first not sent"); });
    // At 5 ms Ctrl is down and C is not, so keys sent at once by a second press would land inside
    // the first combination.
    fakes.time->advance(5ms);
    platform::keyboard().press(QKeyCombination(Qt::Key_Right), std::nullopt,
                               [&](bool sent) { finished.append(sent ? "second sent" : "second not sent"); });
    ASSERT_TRUE(fakes.time->runUntilIdle());

    // The first press waited for the editor's focus; the second one's keys came after all of its keys.
    const QList<RecordedEvent> expected = {
        {0ms, QStringLiteral("activate editor")},
        {0ms, QStringLiteral("key down Control_L -> editor")},
        {10ms, QStringLiteral("key down c -> editor")},
        {20ms, QStringLiteral("key up c -> editor")},
        {30ms, QStringLiteral("key up Control_L -> editor")},
        {30ms, QStringLiteral("key down Right -> editor")},
        {40ms, QStringLiteral("key up Right -> editor")},
    };
    // Right goes down at 30 ms, the moment Ctrl comes up: no gap is added between two presses. It
    // names no target and so goes to the editor, which has the focus by then.
    EXPECT_EQ(fakes.recorder->events(), expected);
    EXPECT_EQ(finished, QStringList({"first sent", "second sent"}));
}

TEST_F(KeyboardTest, AnAbandonedPressReleasesTheKeysItHoldsAndDropsTheRest)
{
    fakes.windows->focused = editor;
    bool laterDone = false;
    platform::keyboard().press(Qt::CTRL | Qt::SHIFT | Qt::Key_V, std::nullopt);
    // Queued behind the first press, so none of its keys has gone out when everything is
    // abandoned.
    platform::keyboard().press(Qt::CTRL | Qt::Key_C, std::nullopt, [&](bool) { laterDone = true; });
    fakes.time->advance(20ms); // Ctrl, Shift and V are down

    // Keys that are down must still come up, in reverse order, or the desktop would go on seeing
    // Ctrl and Shift as held.
    platform::keyboard().abandon();
    ASSERT_TRUE(fakes.time->runUntilIdle());

    EXPECT_EQ(fakes.recorder->descriptions(),
              QStringList({"key down Control_L -> editor", "key down Shift_L -> editor", "key down v -> editor",
                           "key up v -> editor", "key up Shift_L -> editor", "key up Control_L -> editor"}));
    // A dropped press does not report at all, not even false, so a caller cannot count on `done`
    // after an abandon.
    EXPECT_FALSE(laterDone);
}

TEST_F(KeyboardTest, TheFocusIsLookedAtEveryTenMillisecondsUntilItArrives)
{
    fakes.windows->focused = browser;
    fakes.windows->activationMovesFocus = false;
    bool done = false;
    platform::keyboard().press(Qt::CTRL | Qt::Key_V, editor, [&done](bool) { done = true; });
    // The check at 120 ms still finds the browser. The focus given right after it is noticed at
    // the next check, at 130 ms.
    fakes.time->advance(120ms);
    EXPECT_EQ(fakes.recorder->descriptions(), QStringList({"activate editor"}));
    fakes.windows->focused = editor;
    fakes.time->advance(10ms);

    ASSERT_EQ(fakes.recorder->events().size(), 2);
    EXPECT_EQ(fakes.recorder->events().at(1), (RecordedEvent{130ms, QStringLiteral("key down Control_L -> editor")}));
    EXPECT_TRUE(fakes.time->runUntilIdle());
    EXPECT_TRUE(done);
}

// With the real timers: the event loop goes on while the keys wait for the target's focus and between
// the key events.
TEST(KeyboardTimersTest, TheEventLoopRunsWhileTheKeysWaitForTheFocusAndBetweenEvents)
{
    testsupport::FakeEnvironment env;
    auto clock = std::make_shared<platform::SystemClock>();
    auto recorder = std::make_shared<platform::fake::Recorder>();
    auto windows = std::make_shared<platform::fake::FakeWindows>(recorder, clock);
    // Starts from the installed fakes and replaces what depends on time. The recorder, windows and
    // keyboard are new and tied to the real clock, so `env.fakes` sees none of these events.
    platform::Platform realTime = platform::Platform::current();
    realTime.clock = clock;
    realTime.scheduler = std::make_shared<platform::TimerScheduler>();
    realTime.windows = windows;
    realTime.keyboard = std::make_shared<platform::fake::FakeKeyboard>(recorder, clock, windows);
    platform::Platform::install(realTime);

    const RunningApp editor = app(100, QStringLiteral("editor"));
    windows->focused = app(200, QStringLiteral("browser"));
    windows->activationMovesFocus = false;
    // Well within the 500 ms after which a press gives up.
    QTimer::singleShot(30, [&] { windows->focused = editor; });

    // Each tick notes how many events were recorded by then: 1 is "activate editor" alone.
    QList<qsizetype> recordedAtTicks;
    QTimer ticker;
    // Shorter than the 10 ms between key events, so that ticks fall into each gap.
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] { recordedAtTicks.append(recorder->events().size()); });
    ticker.start();
    bool done = false;
    platform::keyboard().press(Qt::CTRL | Qt::Key_V, editor, [&done](bool) { done = true; });
    EXPECT_EQ(recorder->descriptions(), QStringList({"activate editor"})) << "the call returned before the focus came";

    // Ends the loop if `done` never comes. The ticker keeps waking the event loop, so waiting for
    // more events does not block past the deadline.
    QDeadlineTimer deadline(5s);
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_TRUE(done);
    EXPECT_EQ(recorder->descriptions().size(), 5);
    // The four gaps follow the activation, Ctrl down, V down and V up. Five is not asked for, as
    // the last event and `done` come together and end the loop.
    for (qsizetype recorded : {1, 2, 3, 4})
        EXPECT_TRUE(recordedAtTicks.contains(recorded)) << "no timer fired with " << recorded << " events recorded";
}

} // namespace
