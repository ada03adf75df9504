/*
 * Tests global hot keys against a real X server, with key presses simulated by xdotool. The hot
 * keys under test normally use the fixture's first connection, and the test itself polls that
 * connection and passes each event to handleEvent(), which leads to the onHotKeyPressed callback.
 * Nothing fires unless a test pumps events this way. The second connection plays another client,
 * competing for the keyboard or for the same combination.
 */
#include "X11Display.h"

#include "platform/x11/X11HotKeys.h"

#include <gtest/gtest.h>

#include <cstdlib>

using platform::HotKeys;
using platform::x11::X11HotKeys;

using namespace std::chrono_literals;

namespace {

// The xdotool calls spell the same combination as "alt+shift+F12", so both must change together.
constexpr QKeyCombination altShiftF12 = Qt::ALT | Qt::SHIFT | Qt::Key_F12;

// Holds two separate connections, because the X server tells clients apart by connection and grabs
// conflict only between different clients.
class X11HotKeysTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!display.isValid() || !other.isValid())
            GTEST_SKIP() << "needs an X display";
    }
    void TearDown() override
    {
        // A simulated key stays down in the server after xdotool exits. Releasing it here covers
        // tests that hold it to the end or stop at a failed assertion.
        e2e::run(QStringLiteral("xdotool"), {QStringLiteral("keyup"), QStringLiteral("alt+shift+F12")});
    }

    // Feeds the events of the test's connection to the hot keys until one fires or time runs out.
    std::optional<HotKeys::Id> waitForHotKey(X11HotKeys& hotKeys)
    {
        std::optional<HotKeys::Id> fired;
        hotKeys.onHotKeyPressed = [&](HotKeys::Id id) { fired = id; };
        e2e::waitUntil(
            [&] {
                // Empties the queue before looking at the result. XCB hands over each event as
                // malloc'ed memory, which the caller frees.
                while (xcb_generic_event_t* event = xcb_poll_for_event(display.connection)) {
                    hotKeys.handleEvent(event);
                    std::free(event);
                }
                return fired.has_value();
            },
            3s);
        // Empty when nothing fired within 3 s, which one test expects as its result.
        return fired;
    }

    e2e::X11Display display;
    e2e::X11Display other;
};

TEST_F(X11HotKeysTest, APressFiresTheHotKeyAndReleasesTheKeyboardGrabAtOnce)
{
    X11HotKeys hotKeys(display.connection, display.root);
    ASSERT_EQ(hotKeys.registerHotKey(3, altShiftF12), 0);

    // The user holds the combination down.
    ASSERT_EQ(e2e::run(QStringLiteral("xdotool"), {QStringLiteral("keydown"), QStringLiteral("alt+shift+F12")}), 0);
    EXPECT_EQ(waitForHotKey(hotKeys), HotKeys::Id(3));

    // While the keys are still down, the keyboard is free again: another client can grab it.
    auto* reply = xcb_grab_keyboard_reply(
        other.connection,
        xcb_grab_keyboard(other.connection, 0, other.root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr);
    ASSERT_NE(reply, nullptr);
    // If the hot key's client still held the keyboard, the status would be
    // XCB_GRAB_STATUS_ALREADY_GRABBED.
    EXPECT_EQ(reply->status, XCB_GRAB_STATUS_SUCCESS);
    std::free(reply);
    xcb_ungrab_keyboard(other.connection, XCB_CURRENT_TIME);
    // XCB only queues the ungrab request, and no reply is awaited here that would send it.
    xcb_flush(other.connection);
}

TEST_F(X11HotKeysTest, AHotKeyHeldDownFiresOnceAndAgainAfterItsRelease)
{
    X11HotKeys hotKeys(display.connection, display.root);
    ASSERT_EQ(hotKeys.registerHotKey(4, altShiftF12), 0);
    int fired = 0;
    hotKeys.onHotKeyPressed = [&](HotKeys::Id) { ++fired; };
    // Feeds events for the whole duration, since the condition stays false. Unlike waitForHotKey()
    // it does not stop at the first firing, so surplus ones are counted too.
    const auto pump = [&](std::chrono::milliseconds duration) {
        e2e::waitUntil(
            [&] {
                while (xcb_generic_event_t* event = xcb_poll_for_event(display.connection)) {
                    hotKeys.handleEvent(event);
                    std::free(event);
                }
                return false;
            },
            duration);
    };

    // Held well past the server's auto-repeat delay.
    e2e::run(QStringLiteral("xdotool"), {QStringLiteral("keydown"), QStringLiteral("alt+shift+F12")});
    pump(1500ms);
    e2e::run(QStringLiteral("xdotool"), {QStringLiteral("keyup"), QStringLiteral("alt+shift+F12")});
    // Handles the release and any repeats still queued before the count is checked.
    pump(200ms);
    EXPECT_EQ(fired, 1);

    // A full press and release, so the count may rise by one only if the earlier release was
    // noticed.
    e2e::run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+shift+F12")});
    pump(300ms);
    EXPECT_EQ(fired, 2);
}

TEST_F(X11HotKeysTest, TwoQuickPressesFireTwice)
{
    X11HotKeys hotKeys(display.connection, display.root);
    ASSERT_EQ(hotKeys.registerHotKey(6, altShiftF12), 0);
    int fired = 0;
    hotKeys.onHotKeyPressed = [&](HotKeys::Id) { ++fired; };

    // Pressed, released and pressed again at once: the second press comes before anything could look
    // at whether the key is still down, and it is no auto-repeat.
    e2e::run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+shift+F12"), QStringLiteral("alt+shift+F12")});
    EXPECT_TRUE(e2e::waitUntil(
        [&] {
            while (xcb_generic_event_t* event = xcb_poll_for_event(display.connection)) {
                hotKeys.handleEvent(event);
                std::free(event);
            }
            // Exactly two: if both presses were merged into one, the count would stay at 1 until
            // the time-out.
            return fired == 2;
        },
        3s))
        << fired;
}

TEST_F(X11HotKeysTest, FiresWithCapsLockOn)
{
    X11HotKeys hotKeys(display.connection, display.root);
    ASSERT_EQ(hotKeys.registerHotKey(5, altShiftF12), 0);
    // Caps Lock adds the Lock modifier to the key's state. X matches a key grab's modifiers
    // exactly, so a grab for Alt+Shift alone would miss this press.
    e2e::run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Caps_Lock")});
    e2e::run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+shift+F12")});
    const auto fired = waitForHotKey(hotKeys);
    // Caps Lock is a toggle shared by the whole server, so it is switched back before the check,
    // whatever the result.
    e2e::run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Caps_Lock")});
    EXPECT_EQ(fired, HotKeys::Id(5));
}

TEST_F(X11HotKeysTest, ACombinationAnotherClientHoldsFailsRegistration)
{
    // Must be on the other connection: the server refuses a grab only when a different client
    // holds the same one.
    X11HotKeys first(other.connection, other.root);
    ASSERT_EQ(first.registerHotKey(1, altShiftF12), 0);

    X11HotKeys second(display.connection, display.root);
    EXPECT_EQ(second.registerHotKey(1, altShiftF12), HotKeys::statusTakenByAnotherClient);
    // Nothing of the failed registration is left behind: once the other client lets go, it succeeds.
    first.unregisterHotKey(1);
    EXPECT_EQ(second.registerHotKey(1, altShiftF12), 0);
}

TEST_F(X11HotKeysTest, AnUnregisteredHotKeyNoLongerFires)
{
    X11HotKeys hotKeys(display.connection, display.root);
    ASSERT_EQ(hotKeys.registerHotKey(2, altShiftF12), 0);
    hotKeys.unregisterHotKey(2);
    e2e::run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+shift+F12")});
    // Passing takes the full 3 s wait, as only the time-out shows that nothing came.
    EXPECT_EQ(waitForHotKey(hotKeys), std::nullopt);
}

} // namespace
