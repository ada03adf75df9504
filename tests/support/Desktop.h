#pragma once

// The user's hands on the session's desktop for end-to-end tests: xdotool for keys, the mouse and
// windows, and ImageMagick's import for screenshots.

#include "support/E2EHarness.h"

#include <QDir>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

namespace e2e {

// Runs xdotool and gives back what it printed.
inline QString xdotool(const QStringList& arguments)
{
    return output(QStringLiteral("xdotool"), arguments);
}

// A window's frame as xdotool reports it (its position on the screen and its size).
inline QRect windowGeometry(const QString& window)
{
    QRect rect;
    for (const QString& line : xdotool({"getwindowgeometry", "--shell", window}).split('\n')) {
        const int value = line.section('=', 1).toInt();
        if (line.startsWith("X="))
            rect.moveLeft(value);
        else if (line.startsWith("Y="))
            rect.moveTop(value);
        else if (line.startsWith("WIDTH="))
            rect.setWidth(value);
        else if (line.startsWith("HEIGHT="))
            rect.setHeight(value);
    }
    return rect;
}

// The first shown window whose name matches, or the empty text.
inline QString shownWindow(const QString& namePattern)
{
    return xdotool({"search", "--onlyvisible", "--name", namePattern}).section('\n', 0, 0);
}

inline QString activeWindow()
{
    return xdotool({"getactivewindow"});
}

// Without --sync: xdotool waits for a motion that never comes when the pointer is there already.
inline void moveMouse(const QPoint& point)
{
    xdotool({"mousemove", QString::number(point.x()), QString::number(point.y())});
    waitUntil([] { return false; }, std::chrono::milliseconds(150));
}

inline void click(const QPoint& point)
{
    moveMouse(point);
    xdotool({"click", "1"});
}

inline void key(const QString& keys)
{
    xdotool({"key", keys});
}

// The shown windows of a process.
inline QStringList visibleWindows(qint64 pid)
{
    return xdotool({"search", "--onlyvisible", "--pid", QString::number(pid)}).split('\n', Qt::SkipEmptyParts);
}

// The program's icon in the tray host: its small window docked in the panel; empty while not docked.
inline QString trayIcon(qint64 pid)
{
    for (const QString& window : visibleWindows(pid)) {
        const QRect rect = windowGeometry(window);
        if (rect.width() <= 32 && rect.height() <= 32 && rect.width() > 4)
            return window;
    }
    return {};
}

// The program's popup windows that are open now (taller than the tray icon), besides `except`.
inline QStringList openMenus(qint64 pid, const QStringList& except = {})
{
    const QString icon = trayIcon(pid);
    QStringList menus;
    for (const QString& window : visibleWindows(pid))
        if (!except.contains(window) && window != icon && windowGeometry(window).height() > 40)
            menus.append(window);
    return menus;
}

// Clicks the tray icon and waits for the status menu; its window, or the empty text.
inline QString openStatusMenu(qint64 pid)
{
    const QStringList before = openMenus(pid);
    click(windowGeometry(trayIcon(pid)).center());
    QString menu;
    waitUntil([&] {
        menu = openMenus(pid, before).value(0);
        return !menu.isEmpty();
    }, std::chrono::seconds(5));
    // The menu takes the keyboard a moment after it shows.
    waitUntil([] { return false; }, std::chrono::milliseconds(300));
    return menu;
}

// Saves the whole screen under build/screenshots/ and gives back the file's path.
inline QString screenshot(const QString& name)
{
    const QString folder = QDir(QStringLiteral(VENDRIGAL_SOURCE_DIR)).filePath("build/screenshots");
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name);
    QProcess::execute(QStringLiteral("import"), {"-window", "root", path});
    return path;
}

} // namespace e2e
