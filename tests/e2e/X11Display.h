#pragma once

// Support for end-to-end tests of the X11 facilities: a connection of the test's own to $DISPLAY, the
// fixture editor as a child process and a clipboard owner.

#include "support/E2EHarness.h"

#include <xcb/xcb.h>

#include <QDir>
#include <QFile>
#include <QPoint>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>

namespace e2e {

// The test's own connection to the display the session runs; invalid when there is none.
class X11Display {
public:
    // The session's display, or the named one.
    explicit X11Display(const QByteArray& name = {})
    {
        if (name.isEmpty() && qEnvironmentVariableIsEmpty("DISPLAY"))
            return;
        int screenNumber = 0;
        connection = xcb_connect(name.isEmpty() ? nullptr : name.constData(), &screenNumber);
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            connection = nullptr;
            return;
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; i < screenNumber; ++i)
            xcb_screen_next(&it);
        root = it.data->root;
    }
    ~X11Display()
    {
        if (connection)
            xcb_disconnect(connection);
    }
    X11Display(const X11Display&) = delete;
    X11Display& operator=(const X11Display&) = delete;

    bool isValid() const { return connection != nullptr; }

    xcb_connection_t* connection = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
};

// Waits until the window manager has handled everything sent to it so far: a window mapped now is
// managed (put into a frame) only after that. Under load a burst of keyboard layout changes keeps the
// window manager busy for seconds, and the next test's window would wait unmanaged meanwhile.
inline bool waitForWindowManager(std::chrono::milliseconds timeout = std::chrono::seconds(30))
{
    X11Display display;
    if (!display.isValid())
        return false;
    xcb_connection_t* c = display.connection;
    const xcb_window_t probe = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, display.root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    // A user time of 0 asks the window manager not to give the probe the focus.
    const char userTime[] = "_NET_WM_USER_TIME";
    xcb_intern_atom_reply_t* atom
        = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof userTime - 1, userTime), nullptr);
    const uint32_t never = 0;
    if (atom)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, probe, atom->atom, XCB_ATOM_CARDINAL, 32, 1, &never);
    std::free(atom);
    xcb_map_window(c, probe);
    xcb_flush(c);
    const bool managed = waitUntil(
        [&] {
            xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, probe), nullptr);
            const bool framed = tree && tree->parent != display.root;
            std::free(tree);
            return framed;
        },
        timeout);
    xcb_destroy_window(c, probe);
    xcb_flush(c);
    return managed;
}

// A window's top-left corner inside its frame, as the X server reports it.
inline QPoint clientOrigin(const QString& window)
{
    QPoint origin;
    for (const QString& line : output(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window}).split('\n')) {
        if (line.contains(QStringLiteral("Absolute upper-left X:")))
            origin.setX(line.section(':', 1).trimmed().toInt());
        else if (line.contains(QStringLiteral("Absolute upper-left Y:")))
            origin.setY(line.section(':', 1).trimmed().toInt());
    }
    return origin;
}

// Activates a window and waits until it is the active window and has the input focus, asking again while
// the window manager may still ignore the request (a window it has not framed yet).
inline bool activateWindow(quint32 window, std::chrono::milliseconds timeout = std::chrono::seconds(20))
{
    const QString id = QString::number(window);
    return waitUntil(
        [&] {
            run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), id});
            return waitUntil(
                [&] {
                    return output(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}) == id
                        && output(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}) == id;
                },
                std::chrono::seconds(1));
        },
        timeout);
}

// Waits until no key is down: the keys a program simulates (Ctrl+V and the like) are all released, and
// the user's next keys come without its modifiers.
inline bool waitForKeysUp(std::chrono::milliseconds timeout = std::chrono::seconds(5))
{
    X11Display display;
    return display.isValid() && waitUntil([&] {
        xcb_query_keymap_reply_t* keymap
            = xcb_query_keymap_reply(display.connection, xcb_query_keymap(display.connection), nullptr);
        const bool up = keymap && std::all_of(std::begin(keymap->keys), std::end(keymap->keys), [](uint8_t bits) { return bits == 0; });
        std::free(keymap);
        return up;
    }, timeout);
}

// Puts the session's keyboard on a layout while it lives, and back on US English after, once the window
// manager has handled the switch back.
class KeyboardLayout {
public:
    explicit KeyboardLayout(const QString& layout) { ok = switchTo(layout); }
    ~KeyboardLayout()
    {
        switchTo(QStringLiteral("us"));
        waitForWindowManager();
    }
    KeyboardLayout(const KeyboardLayout&) = delete;
    KeyboardLayout& operator=(const KeyboardLayout&) = delete;

    bool switchTo(const QString& layout) { return run(QStringLiteral("setxkbmap"), {layout}) == 0; }
    bool ok = false;
};

// Owns the clipboard with a text (or data of another MIME type) for as long as it lives (xclip in the
// foreground).
class ClipboardOwner {
public:
    explicit ClipboardOwner(const QByteArray& text, const QString& type = {})
    {
        QStringList arguments = {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard")};
        if (!type.isEmpty())
            arguments << QStringLiteral("-t") << type;
        process.start(QStringLiteral("xclip"), arguments);
        process.waitForStarted();
        process.write(text);
        process.closeWriteChannel();
        // Another client sees the clipboard as this owner's once xclip has taken it.
        const QStringList read = {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                  QStringLiteral("-t"), type.isEmpty() ? QStringLiteral("UTF8_STRING") : type};
        waitUntil(
            [&] {
                QProcess reader;
                reader.start(QStringLiteral("xclip"), read);
                reader.waitForFinished(3000);
                return reader.readAllStandardOutput() == text;
            },
            std::chrono::seconds(5));
    }
    ~ClipboardOwner()
    {
        process.terminate();
        process.waitForFinished(2000);
    }
    QProcess process;
};

// A display of its own without a window manager (a second Xvfb), while it lives.
class BareXServer {
public:
    BareXServer()
    {
        // Xvfb picks a free display number and writes it to the descriptor given (its stdout).
        server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                              QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                              QStringLiteral("800x600x24")});
        if (server.waitForReadyRead(5000))
            name = ":" + server.readLine().trimmed();
    }
    ~BareXServer()
    {
        server.terminate();
        server.waitForFinished(3000);
    }
    QProcess server;
    QByteArray name;
};

// The fixture editor: a text window that logs the keys and text it receives.
class FixtureEditor {
public:
    explicit FixtureEditor(const QString& title = QStringLiteral("Fixture Editor"), const QByteArray& display = {})
    {
        process.setProgram(QStringLiteral(VENDRIGAL_FIXTURE_EDITOR));
        process.setArguments({QStringLiteral("--title"), title});
        process.setProcessChannelMode(QProcess::SeparateChannels);
        // The unit-test main runs this process offscreen; the fixture must show a real window.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        if (!display.isEmpty())
            environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
        process.setProcessEnvironment(environment);
        process.start();
        static const QRegularExpression ready(QStringLiteral("^ready pid=(\\d+) window=(\\d+)$"));
        waitForLine([&](const QString& line) {
            const auto match = ready.match(line);
            if (match.hasMatch()) {
                pid = match.captured(1).toLongLong();
                window = match.captured(2).toUInt();
            }
            return match.hasMatch();
        });
    }
    ~FixtureEditor()
    {
        process.terminate();
        if (!process.waitForFinished(2000))
            process.kill();
        process.waitForFinished(2000);
    }

    // Reads output until a line satisfies the predicate; false on time-out.
    bool waitForLine(const std::function<bool(const QString&)>& predicate, int timeoutMs = 5000)
    {
        return waitUntil(
            [&] {
                while (process.canReadLine()) {
                    const QString line = QString::fromUtf8(process.readLine()).trimmed();
                    lines.append(line);
                    if (predicate(line))
                        return true;
                }
                process.waitForReadyRead(10);
                return false;
            },
            std::chrono::milliseconds(timeoutMs));
    }
    bool waitForLine(const QString& exact, int timeoutMs = 5000)
    {
        if (lines.contains(exact))
            return true;
        return waitForLine([&](const QString& line) { return line == exact; }, timeoutMs);
    }

    // Brings the editor to the front and waits until it has the keyboard (its first "focus-in").
    bool activate() { return activateWindow(window) && waitForLine(QStringLiteral("focus-in")); }

    QProcess process;
    qint64 pid = 0;
    quint32 window = 0;
    QStringList lines;
};

// Mousepad, a GTK text editor Debian ships, on a file of its own that holds `text`: a front application
// whose clipboard and keys work as GTK's do. What it holds is read back from its file after Ctrl+S.
class GtkEditor {
public:
    explicit GtkEditor(const QByteArray& text)
        : GtkEditor(text, QStringLiteral("mousepad"), {QStringLiteral("--disable-server")})
    {
    }
    // Another GTK editor, started with the arguments and then the file's path.
    GtkEditor(const QByteArray& text, const QString& program, const QStringList& arguments,
              const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
        : path_(QDir(folder_.path()).filePath(QStringLiteral("document.txt")))
    {
        QFile file(path_);
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
        file.close();
        process.setProcessEnvironment(environment);
        process.start(program, arguments + QStringList{path_});
        waitUntil(
            [&] {
                QProcess search;
                search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                         QStringLiteral("--pid"), QString::number(process.processId())});
                search.waitForFinished(3000);
                window = QString::fromUtf8(search.readAllStandardOutput()).section('\n', 0, 0).trimmed().toUInt();
                return window != 0;
            },
            std::chrono::seconds(10));
    }
    ~GtkEditor()
    {
        process.terminate();
        if (!process.waitForFinished(2000))
            process.kill();
        process.waitForFinished(2000);
    }

    // Saves with Ctrl+S (the editor must be in front) until the file holds `expected`; false on time-out.
    bool waitForSavedText(const QByteArray& expected, std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        return waitUntil(
            [&] {
                run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+s")});
                waitUntil([] { return false; }, std::chrono::milliseconds(100));
                return savedText() == expected;
            },
            timeout);
    }
    QByteArray savedText() const
    {
        QFile file(path_);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QProcess process;
    quint32 window = 0;

private:
    QTemporaryDir folder_;
    QString path_;
};

} // namespace e2e
