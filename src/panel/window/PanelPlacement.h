#pragma once

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <optional>

// Where the paste panel goes on screen. All rectangles are global coordinates with the origin at the
// top left and y growing downwards; screens are given by their frames.
namespace PanelPlacement {

// The panel's top-left corner sits this far right of and below the anchor point.
inline constexpr QPoint anchorOffset{4, 8};
// A centred panel sits this far above the middle of the screen.
inline constexpr int centredLift = 100;

// A point the panel can be placed at: finite, not exactly (0, 0), and on some screen.
bool isUsableAnchor(const QPointF& point, const QList<QRect>& screenFrames);
// The anchor to use: the given point when usable, else the mouse when usable, else none (centre).
std::optional<QPoint> chooseAnchor(const std::optional<QPointF>& given, const QPoint& mouse,
                                   const QList<QRect>& screenFrames);
// The index of the first screen containing the point.
std::optional<int> screenContaining(const std::optional<QPoint>& point, const QList<QRect>& screenFrames);

QPoint originAtAnchor(const QPoint& anchor);
QPoint centredOrigin(const QRect& visibleFrame, const QSize& size);
// The origin moved the least so that a panel of `size` lies inside the visible frame (its left and top
// edges win when it does not fit).
QPoint clamped(const QPoint& origin, const QSize& size, const QRect& visibleFrame);
// The corner of its host window the panel keeps its distance to while it follows the window: the
// bottom-left one, so that dragging the window's bottom edge moves the panel with it.
QPoint followedCorner(const QRect& hostFrame);
// The origin of a panel resized from `frame` to `size`: the top edge stays, then clamped.
QPoint resizedOrigin(const QRect& frame, const QSize& size, const QRect& visibleFrame);

} // namespace PanelPlacement
