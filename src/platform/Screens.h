#pragma once

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QString>
#include <optional>

namespace platform {

// One display, in global coordinates (top-left origin, y down).
struct ScreenInfo {
    // The Qt screen, or null for the screens a test makes up.
    QPointer<QScreen> screen;
    QString name;
    QRect frame;
    // The frame without panels and docks.
    QRect visibleFrame;

    bool operator==(const ScreenInfo&) const = default;
};

// The displays and the mouse pointer.
class Screens {
public:
    virtual ~Screens() = default;
    // All screens, in the desktop's order.
    virtual QList<ScreenInfo> screens() = 0;
    // The primary screen, or none when there is no screen.
    virtual std::optional<ScreenInfo> mainScreen() = 0;
    virtual QPoint mouseLocation() = 0;
};

// The installed platform's screens (see Platform.h).
Screens& screens();

} // namespace platform
