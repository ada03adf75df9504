/*
 * Exercises X11Windows against real X servers. Most tests use the session's display through a
 * fixture that skips them when it is not usable, and the last one starts a bare server without a
 * window manager. The windows come from a FixtureEditor process or from raw xcb requests, so the
 * test already knows the ids, titles and pids it compares with. The server, the window manager and
 * the editor work asynchronously, so each test polls with waitUntil() before it relies on a state.
 */
#include "X11Display.h"

#include "platform/x11/X11Windows.h"

#include <QSysInfo>
#include <gtest/gtest.h>

using platform::RunningApp;
using platform::x11::X11Windows;

using namespace std::chrono_literals;

namespace {

// For waits that include the window manager taking up a new window; the other waits here make do
// with 2 s or 5 s.
constexpr auto newWindowTimeout = 15s;

class X11WindowsTest : public testing::Test {
protected:
    // A skip in SetUp() keeps the test body from running, so the bodies use the connection without
    // checking it again.
    void SetUp() override
    {
        if (!display.isValid())
            GTEST_SKIP() << "needs an X display with a window manager";
    }
    // googletest builds a new fixture for each test and destroys it after the body, so the
    // X11Windows objects local to a body are gone before the display whose connection they were
    // given.
    e2e::X11Display display;
};

TEST_F(X11WindowsTest, ReadsTheFrontApplicationItsTitleAndItsFrame)
{
    e2e::FixtureEditor editor(QStringLiteral("Notes — Ünïcode"));
    ASSERT_NE(editor.pid, 0);
    X11Windows windows(display.connection, display.root);

    // Active, not merely named: a new window may get the id of one that was active before it. Under load
    // the window manager takes seconds to frame and focus a new window.
    ASSERT_TRUE(e2e::waitUntil([&] {
        const auto front = windows.frontApplication();
        return front && front->pid == editor.pid && windows.hasInputFocus(*front);
    }, newWindowTimeout));
    const RunningApp front = *windows.frontApplication();
    EXPECT_EQ(front.window, editor.window);
    EXPECT_EQ(front.wmClass, QStringLiteral("vendrigal-fixture-editor"));
    EXPECT_EQ(front.bundleIdentifier, QStringLiteral("vendrigal-fixture-editor"));

    const auto info = windows.focusedWindow(front);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->id, editor.window);
    EXPECT_EQ(info->title, QStringLiteral("Notes — Ünïcode"));
    // The frame includes the window manager's decoration around the 480x320 client area.
    EXPECT_GT(info->frame.width(), 480);
    EXPECT_GT(info->frame.height(), 320);
    EXPECT_TRUE(windows.hasInputFocus(front));
}

TEST_F(X11WindowsTest, ReadsTheIcccmNameWhenThereIsNoNetWmName)
{
    // A window as xterm makes it: only WM_NAME, in Latin-1.
    xcb_connection_t* c = display.connection;
    // This only reserves an id on the client side; the window exists once the server has handled
    // the create request below.
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, display.root, 10, 10, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    // WM_CLASS is two null-terminated strings, the instance and then the class. sizeof includes
    // the literal's own closing null, so 5 + 1 + 5 + 1 = 12 bytes are sent.
    const char wmClass[] = "xterm\0XTerm";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof wmClass, wmClass);
    // The STRING type means Latin-1: "é" is one byte here, 4 bytes in all, where UTF-8 would need
    // 5. A reader that took the bytes for UTF-8 would not get the title back.
    const QByteArray title = QStringLiteral("café").toLatin1();
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, title.size(),
                        title.constData());
    xcb_map_window(c, window);
    // xcb keeps requests in a buffer; the flush sends them without waiting for a later call to do
    // it.
    xcb_flush(c);

    X11Windows windows(display.connection, display.root);
    RunningApp app;
    // Only the window id is set, so the lookup has to work without a pid or a class.
    app.window = window;
    std::optional<platform::WindowInfo> info;
    // The assignment inside the condition keeps the last answer, which the title check then uses
    // without asking again.
    ASSERT_TRUE(e2e::waitUntil([&] { return (info = windows.focusedWindow(app)).has_value(); }, 2s));
    EXPECT_EQ(info->title, QStringLiteral("café"));
    xcb_destroy_window(c, window);
    xcb_flush(c);
}

TEST_F(X11WindowsTest, ActivatesAnApplicationBehindAnother)
{
    e2e::FixtureEditor first(QStringLiteral("First"));
    X11Windows windows(display.connection, display.root);
    // Both conditions are needed: being named the front application and holding the server's input
    // focus are separate facts, and they can change at different moments.
    const auto isActive = [&](qint64 pid) {
        const auto front = windows.frontApplication();
        return front && front->pid == pid && windows.hasInputFocus(*front);
    };
    ASSERT_TRUE(e2e::waitUntil([&] { return isActive(first.pid); }, newWindowTimeout));
    // Taken while the first editor is in front, because this value is needed later to address it
    // from behind the second.
    const RunningApp firstApp = *windows.frontApplication();

    e2e::FixtureEditor second(QStringLiteral("Second"));
    // Without this wait the first editor might still be active, and the activation below would
    // prove nothing.
    ASSERT_TRUE(e2e::waitUntil([&] { return isActive(second.pid); }, newWindowTimeout));
    EXPECT_FALSE(windows.hasInputFocus(firstApp));

    ASSERT_TRUE(windows.activate(firstApp));
    // The window manager names the window active only once it has heard that the focus arrived.
    EXPECT_TRUE(e2e::waitUntil([&] { return isActive(first.pid); }, 5s));
}

TEST_F(X11WindowsTest, AWindowThatClosedCannotBeReadOrActivated)
{
    X11Windows windows(display.connection, display.root);
    // Declared outside the block so that it outlives the editor, which quits when the block ends.
    RunningApp gone;
    {
        e2e::FixtureEditor editor;
        ASSERT_TRUE(e2e::waitUntil([&] { return windows.frontApplication() && windows.frontApplication()->pid == editor.pid; },
                                   newWindowTimeout));
        gone = *windows.frontApplication();
    }
    // The window disappears from the server some time after the editor object is gone, so the
    // checks that follow wait for that first.
    EXPECT_TRUE(e2e::waitUntil([&] { return !windows.focusedWindow(gone).has_value(); }, 2s));
    EXPECT_FALSE(windows.activate(gone));
    EXPECT_FALSE(windows.hasInputFocus(gone));
    // The window manager may still name the quit window active; it is no front application.
    const auto front = windows.frontApplication();
    EXPECT_TRUE(!front || front->window != gone.window);
}

// The windows of one process, as the window manager lists them: a process is known by its id and its
// machine.
TEST_F(X11WindowsTest, ListsTheClassesOfAllTheWindowsOfAProcess)
{
    xcb_connection_t* c = display.connection;
    // The 0 asks for the atom to be created if no client has used the name yet, and 11 is the
    // name's length. The reply is allocated by xcb and has to be freed by the caller.
    xcb_intern_atom_reply_t* pidReply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 11, "_NET_WM_PID"), nullptr);
    ASSERT_NE(pidReply, nullptr);
    const xcb_atom_t pidAtom = pidReply->atom;
    free(pidReply);
    // Maps a top-level window that claims the given class and pid. An empty machine leaves
    // WM_CLIENT_MACHINE unset altogether, which is a different case from naming another host.
    const auto show = [&](const QByteArray& wmClass, uint32_t pid, const QByteArray& machine) {
        const xcb_window_t window = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, display.root, 10, 10, 200, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, wmClass.size(),
                            wmClass.constData());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, pidAtom, XCB_ATOM_CARDINAL, 32, 1, &pid);
        if (!machine.isEmpty())
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 8,
                                machine.size(), machine.constData());
        xcb_map_window(c, window);
        return window;
    };
    // Far above the highest pid Linux hands out, so no real process's windows can get into the
    // result; adding 1 still fits.
    const uint32_t pid = 0x7ffffff0;
    const QByteArray here = QSysInfo::machineHostName().toLocal8Bit();
    // The first two belong to the process, the second although it names no machine. The third has
    // another pid and the fourth the same pid on another host. The lengths are explicit because a
    // QByteArray made from a plain literal would stop at the null inside: 6 + 1 + 6 + 1 = 14 for
    // the first.
    const QList<xcb_window_t> shown = {
        show(QByteArray("editor\0Editor", 14), pid, here),
        show(QByteArray("panel\0Editor-panel", 19), pid, {}),
        show(QByteArray("other\0Other", 12), pid + 1, here),
        show(QByteArray("remote\0Remote", 14), pid, "another-machine"),
    };
    xcb_flush(c);

    X11Windows windows(display.connection, display.root);
    RunningApp app;
    app.pid = pid;
    app.window = shown.first();
    app.wmClass = QStringLiteral("Editor");
    QStringList classes;
    // The windows may be listed one after another, so the poll goes on until both have been found.
    EXPECT_TRUE(e2e::waitUntil([&] { return (classes = windows.windowClasses(app)).size() == 2; }, newWindowTimeout))
        << classes.join(", ").toStdString();
    // These are the class halves of WM_CLASS, not the instance names "editor" and "panel".
    EXPECT_EQ(classes, QStringList({"Editor", "Editor-panel"}));
    for (const xcb_window_t window : shown)
        xcb_destroy_window(c, window);
    xcb_flush(c);
}

TEST(X11WindowsWithoutWindowManagerTest, TheInputFocusStandsInForTheActiveWindow)
{
    // Declared first, so it is destroyed last, after the display connection and the editor that
    // use it.
    e2e::BareXServer server;
    ASSERT_FALSE(server.name.isEmpty());
    e2e::X11Display bare(server.name);
    ASSERT_TRUE(bare.isValid());
    X11Windows windows(bare.connection, bare.root);

    e2e::FixtureEditor editor(QStringLiteral("Alone"), server.name);
    ASSERT_NE(editor.pid, 0);
    // Filled in by hand, since frontApplication() has nothing to return before the focus is set.
    RunningApp app;
    app.pid = editor.pid;
    app.window = editor.window;

    // Without a window manager nothing is active until the program sets the input focus itself.
    ASSERT_TRUE(e2e::waitUntil([&] { return windows.focusedWindow(app).has_value(); }, 5s));
    EXPECT_FALSE(windows.hasInputFocus(app));
    EXPECT_EQ(windows.frontApplication(), std::nullopt);
    ASSERT_TRUE(windows.activate(app));
    EXPECT_TRUE(e2e::waitUntil([&] { return windows.hasInputFocus(app); }, 2s));
    const auto front = windows.frontApplication();
    ASSERT_TRUE(front.has_value());
    EXPECT_EQ(front->pid, editor.pid);
    EXPECT_EQ(front->window, editor.window);
    // No decoration: the frame is the window itself.
    EXPECT_EQ(windows.focusedWindow(app)->frame.size(), QSize(480, 320));
}

} // namespace
