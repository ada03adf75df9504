/*
 * Turns Qt's screen objects into ScreenInfo values and passes on the cursor position, asking Qt
 * afresh at each call.
 */
#include "platform/x11/X11Screens.h"

#include <QCursor>
#include <QGuiApplication>

namespace platform::x11 {

namespace {
ScreenInfo info(QScreen* screen)
{
    return {screen, screen->name(), screen->geometry(), screen->availableGeometry()};
}
} // namespace

QList<ScreenInfo> X11Screens::screens()
{
    QList<ScreenInfo> result;
    for (QScreen* screen : QGuiApplication::screens())
        result.append(info(screen));
    return result;
}

std::optional<ScreenInfo> X11Screens::mainScreen()
{
    QScreen* primary = QGuiApplication::primaryScreen();
    // Qt returns a null primary screen when it has none, which becomes an empty result here.
    return primary ? std::optional(info(primary)) : std::nullopt;
}

QPoint X11Screens::mouseLocation()
{
    return QCursor::pos();
}

} // namespace platform::x11
