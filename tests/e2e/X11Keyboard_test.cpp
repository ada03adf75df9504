/*
 * Tests the simulated key presses against real editor windows on the X server. A test usually puts
 * a text on the clipboard, starts an editor, waits for it to be the front application, and hands
 * that application to press() as the target. The editor's log then shows which keys and text
 * arrived. The harder cases interfere: a modifier still held, a second program releasing Ctrl, or
 * another window in front.
 */
#include "X11Display.h"

#include "platform/Keyboard.h"
#include "platform/Windows.h"

#include <QList>
#include <gtest/gtest.h>
#include <poll.h>
#include <xcb/xinput.h>
#include <xcb/xtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

using platform::RunningApp;

using namespace std::chrono_literals;

namespace {

// Another program sending keys through XTEST, on a connection and a thread of its own: it lets go of Ctrl
// the moment any Ctrl goes down, as a remote desktop passes on the user's release of the key. Programs
// sending keys this way share them, so its release lifts ours too.
class CtrlReleaser {
public:
    CtrlReleaser()
        : connection_(xcb_connect(nullptr, nullptr))
        , root_(xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root)
    {
        // A client has to announce its XInput version before it uses XInput 2 requests. Only the
        // round trip matters here, so the reply is dropped.
        std::free(xcb_input_xi_query_version_reply(connection_, xcb_input_xi_query_version(connection_, 2, 2), nullptr));
        // The request expects the mask bits directly behind the header; the 1 in the header is the
        // mask's length in 4-byte units.
        struct {
            xcb_input_event_mask_t head;
            uint32_t mask;
        } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS};
        // Raw events are reported on the root window whichever window has the focus. The round
        // trip in readControlKeys() also sends this request, so the selection is in force before
        // the constructor returns.
        xcb_input_xi_select_events(connection_, root_, 1, &mask.head);
        readControlKeys();
        // Started last: run() reads controlKeys_ without a lock, and stop_ and releases_, declared
        // after thread_, are initialized by now.
        thread_ = std::thread([this] { run(); });
    }
    ~CtrlReleaser()
    {
        // The thread sees the flag within about 20 ms, when its poll() times out. It must be
        // joined before the connection it uses is closed.
        stop_ = true;
        thread_.join();
        xcb_disconnect(connection_);
    }

    int releases() const { return releases_; }

private:
    void readControlKeys()
    {
        xcb_get_modifier_mapping_reply_t* map =
            xcb_get_modifier_mapping_reply(connection_, xcb_get_modifier_mapping(connection_), nullptr);
        const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(map);
        // Eight modifiers in order (Shift, Lock, Control, ...), keycodes_per_modifier keys each.
        for (int i = 0; i < map->keycodes_per_modifier; ++i) {
            // Control has index 2, so with 4 keycodes per modifier its keys are entries 8 to 11. A
            // keycode of 0 marks an unused entry.
            if (const xcb_keycode_t keycode = keycodes[XCB_MAP_INDEX_CONTROL * map->keycodes_per_modifier + i])
                controlKeys_.append(keycode);
        }
        std::free(map);
    }
    void run()
    {
        pollfd descriptor{xcb_get_file_descriptor(connection_), POLLIN, 0};
        while (!stop_) {
            // The time-out bounds how long stop_ goes unnoticed. The queue is read even after a
            // time-out, as XCB may already have taken events off the socket.
            poll(&descriptor, 1, 20);
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                const auto* raw = reinterpret_cast<const xcb_input_raw_key_press_event_t*>(event);
                // The mask strips the bit that marks events sent by clients. Extension events
                // share the XCB_GE_GENERIC type, so event_type has to tell them apart.
                if ((event->response_type & 0x7f) == XCB_GE_GENERIC && raw->event_type == XCB_INPUT_RAW_KEY_PRESS
                    && controlKeys_.contains(xcb_keycode_t(raw->detail))) {
                    // This causes a raw release, not a press, so the thread does not react to its
                    // own event. If Ctrl is pressed again, it is released and counted again.
                    xcb_test_fake_input(connection_, XCB_KEY_RELEASE, raw->detail, XCB_CURRENT_TIME, root_, 0, 0, 0);
                    xcb_flush(connection_);
                    ++releases_;
                }
                std::free(event);
            }
        }
    }

    xcb_connection_t* connection_;
    // Initialized from connection_, so it must stay declared after it.
    xcb_window_t root_;
    QList<xcb_keycode_t> controlKeys_;
    std::thread thread_;
    std::atomic<bool> stop_ = false;
    // Atomic because the thread counts while the test reads.
    std::atomic<int> releases_ = 0;
};

class X11KeyboardTest : public testing::Test {
protected:
    void TearDown() override { e2e::run(QStringLiteral("xdotool"), {QStringLiteral("keyup"), QStringLiteral("alt")}); }

    // Presses and lets the event loop run until the keyboard reports the last event sent.
    static bool press(QKeyCombination keys, const RunningApp& target)
    {
        // Empty until the callback runs, which keeps "not reported yet" apart from a reported
        // failure. A time-out counts as failure.
        std::optional<bool> sent;
        platform::keyboard().press(keys, target, [&sent](bool result) { sent = result; });
        e2e::waitUntil([&] { return sent.has_value(); }, 5s);
        return sent.value_or(false);
    }

    RunningApp frontApp(qint64 pid)
    {
        std::optional<RunningApp> front;
        e2e::waitUntil([&] {
            front = platform::windows().frontApplication();
            return front && front->pid == pid;
        }, 5s);
        // After a time-out this is whichever application was last seen in front, or a default one,
        // so callers compare the pid.
        return front.value_or(RunningApp{});
    }

};

TEST_F(X11KeyboardTest, CtrlVPastesTheClipboardIntoTheTarget)
{
    e2e::ClipboardOwner clipboard("pasted by Vendrigal");
    e2e::FixtureEditor editor;
    const RunningApp target = frontApp(editor.pid);
    ASSERT_EQ(target.pid, editor.pid);

    EXPECT_TRUE(press(Qt::CTRL | Qt::Key_V, target));
    EXPECT_TRUE(editor.waitForLine(QStringLiteral("text=pasted by Vendrigal")));
}

TEST_F(X11KeyboardTest, AKeyTheUserStillHoldsIsReleasedBeforeTheCombination)
{
    e2e::ClipboardOwner clipboard("no alt");
    e2e::FixtureEditor editor;
    const RunningApp target = frontApp(editor.pid);
    // The user still holds Alt from the hot key.
    ASSERT_EQ(e2e::run(QStringLiteral("xdotool"), {QStringLiteral("keydown"), QStringLiteral("alt")}), 0);
    // Once the editor has logged the key, Alt is surely down before press() starts.
    ASSERT_TRUE(editor.waitForLine([](const QString& line) { return line.startsWith("key-press keysym=0xffe9"); }));

    EXPECT_TRUE(press(Qt::CTRL | Qt::Key_V, target));

    // Ctrl+V arrives without Alt (Ctrl+Alt+V would paste nothing).
    EXPECT_TRUE(editor.waitForLine(QStringLiteral("key-press keysym=0x76 mods=ctrl")));
    EXPECT_TRUE(editor.waitForLine(QStringLiteral("text=no alt")));
}

TEST_F(X11KeyboardTest, CtrlReleasedByAnotherProgramBeforeTheKeyStillPastes)
{
    e2e::ClipboardOwner clipboard("kept ctrl");
    e2e::FixtureEditor editor;
    const RunningApp target = frontApp(editor.pid);
    ASSERT_EQ(target.pid, editor.pid);
    // Created after the setup, so it acts only during the press below.
    CtrlReleaser releaser;

    EXPECT_TRUE(press(Qt::CTRL | Qt::Key_V, target));

    EXPECT_TRUE(editor.waitForLine(QStringLiteral("text=kept ctrl"))) << editor.lines.join('\n').toStdString();
    // A "v" typed as text would mean the key arrived after Ctrl had been lifted.
    EXPECT_FALSE(editor.lines.contains(QStringLiteral("text=v")));
    // Without a release the paste would have succeeded undisturbed and proved nothing.
    EXPECT_GE(releaser.releases(), 1) << "the other program never saw our Ctrl go down";
}

TEST_F(X11KeyboardTest, KeysForAnotherApplicationActivateItFirst)
{
    e2e::FixtureEditor target(QStringLiteral("Target"));
    const RunningApp targetApp = frontApp(target.pid);
    e2e::FixtureEditor other(QStringLiteral("Other"));
    // The second editor must have taken the front, or the key would reach the target without any
    // activation.
    ASSERT_EQ(frontApp(other.pid).pid, other.pid);

    EXPECT_TRUE(press(QKeyCombination(Qt::Key_A), targetApp));
    EXPECT_TRUE(target.waitForLine(QStringLiteral("text=a")));
    EXPECT_FALSE(other.lines.contains(QStringLiteral("text=a")));
}

} // namespace
