/*
 * Computes where the panel goes, using only the points, sizes and screen frames it is given. An
 * anchor is first checked against the screens, then turned into an origin by an offset, with
 * centring as the other way to get one; clamping keeps the result inside a visible frame.
 * Coordinates grow downwards.
 */
#include "panel/window/PanelPlacement.h"

#include <algorithm>
#include <cmath>

namespace PanelPlacement {

bool isUsableAnchor(const QPointF& point, const QList<QRect>& screenFrames)
{
    // Must come before the conversion to int, which is undefined for NaN and infinity.
    if (!std::isfinite(point.x()) || !std::isfinite(point.y()))
        return false;
    // A point at exactly the origin counts as no position, even though a screen may contain it.
    if (point.x() == 0 && point.y() == 0)
        return false;
    // Floor keeps negative coordinates in their own pixel: -0.5 becomes -1, on a screen to the
    // left, where truncation would give 0.
    const QPoint rounded(int(std::floor(point.x())), int(std::floor(point.y())));
    return std::any_of(screenFrames.begin(), screenFrames.end(),
                       [&](const QRect& frame) { return frame.contains(rounded); });
}

std::optional<QPoint> chooseAnchor(const std::optional<QPointF>& given, const QPoint& mouse,
                                   const QList<QRect>& screenFrames)
{
    // The mouse stands in only for an anchor that was given but is unusable; with none given there
    // is no fallback.
    if (!given)
        return std::nullopt;
    if (isUsableAnchor(*given, screenFrames))
        return given->toPoint();
    if (isUsableAnchor(QPointF(mouse), screenFrames))
        return mouse;
    return std::nullopt;
}

std::optional<int> screenContaining(const std::optional<QPoint>& point, const QList<QRect>& screenFrames)
{
    if (!point)
        return std::nullopt;
    for (qsizetype i = 0; i < screenFrames.size(); ++i) {
        if (screenFrames.at(i).contains(*point))
            return int(i);
    }
    return std::nullopt;
}

QPoint originAtAnchor(const QPoint& anchor)
{
    return anchor + anchorOffset;
}

QPoint centredOrigin(const QRect& visibleFrame, const QSize& size)
{
    // For a 400 by 300 panel in a 1920 by 1040 frame at 0,0 this gives x 760 and y 370 less
    // centredLift.
    return QPoint(visibleFrame.x() + (visibleFrame.width() - size.width()) / 2,
                  visibleFrame.y() + (visibleFrame.height() - size.height()) / 2 - centredLift);
}

QPoint clamped(const QPoint& origin, const QSize& size, const QRect& visibleFrame)
{
    const int maxX = visibleFrame.x() + visibleFrame.width() - size.width();
    const int maxY = visibleFrame.y() + visibleFrame.height() - size.height();
    // The outer max wins when the panel is larger than the frame: width 1200 in a frame of 1000 at
    // x 0 makes maxX -200, and the result is 0, so the top left corner stays visible.
    return QPoint(std::max(visibleFrame.x(), std::min(maxX, origin.x())),
                  std::max(visibleFrame.y(), std::min(maxY, origin.y())));
}

QPoint resizedOrigin(const QRect& frame, const QSize& size, const QRect& visibleFrame)
{
    // Keeps the top left corner while the size changes, moving it only as far as the new size
    // requires.
    return clamped(frame.topLeft(), size, visibleFrame);
}

// Uses top plus height because QRect::bottom() is one less: top 50 and height 600 give 650, not
// 649.
QPoint followedCorner(const QRect& hostFrame)
{
    // Below the last row of pixels, as y-up screen coordinates put a window's origin.
    return {hostFrame.left(), hostFrame.top() + hostFrame.height()};
}

} // namespace PanelPlacement
