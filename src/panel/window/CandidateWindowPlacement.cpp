// Placement, showing and hiding, and the keyboard of the paste panel's window.
#include "panel/window/CandidateWindow.h"

#include "common/DevConfig.h"
#include "panel/preview/FormatPanel.h"
#include "panel/window/PanelPlacement.h"
#include "panel/window/PanelSearchField.h"
#include "platform/runtime/Log.h"
#include "platform/PanelFocus.h"
#include "platform/Screens.h"

#include <QLabel>
#include <QScreen>

using platform::Log;

namespace {

QString pointText(const QPointF& point)
{
    return QStringLiteral("(%1, %2)").arg(point.x()).arg(point.y());
}

// The last two numbers are the width and height, not the far corner.
QString rectText(const QRect& rect)
{
    return QStringLiteral("(%1, %2, %3, %4)").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

} // namespace

QList<platform::ScreenInfo> CandidateWindow::screens() const
{
    return platform::screens().screens();
}

void CandidateWindow::show(std::optional<QPointF> anchorPoint, std::optional<platform::ScreenInfo> preferredScreen)
{
    Log::line(QStringLiteral("[CandidateWindow] show() called at anchor ")
              + (anchorPoint ? pointText(*anchorPoint) : QStringLiteral("none")));
    // The window is kept between openings, so the previous search text and its no-matches label
    // would otherwise still be there.
    views_.searchField->clear();
    views_.noMatchesLabel->hide();

    const QList<platform::ScreenInfo> all = screens();
    // Built in the same order as `all`, because the index found in `frames` below is used to look
    // up the screen in `all`.
    QList<QRect> frames;
    for (const platform::ScreenInfo& screen : all)
        frames.append(screen.frame);
    platform::Screens& screenFacility = platform::screens();
    const QPoint mouse = screenFacility.mouseLocation();
    const std::optional<QPoint> anchor = PanelPlacement::chooseAnchor(anchorPoint, mouse, frames);

    // The anchor's screen wins, then the preferred one, then the main one, then the first listed.
    // With no screen at all this stays empty and the window is shown where it already is.
    std::optional<QRect> visible;
    if (const auto index = PanelPlacement::screenContaining(anchor, frames))
        visible = all.at(*index).visibleFrame;
    else if (preferredScreen)
        visible = preferredScreen->visibleFrame;
    else if (const auto main = screenFacility.mainScreen())
        visible = main->visibleFrame;
    else if (!all.isEmpty())
        visible = all.first().visibleFrame;

    // An anchor at (100, 200) gives the origin (104, 208) before clamping. Centring and clamping
    // both use the current size, so the panel must have its final size by now.
    if (visible) {
        const QPoint origin = anchor ? PanelPlacement::originAtAnchor(*anchor)
                                     : PanelPlacement::centredOrigin(*visible, size());
        move(PanelPlacement::clamped(origin, size(), *visible));
    }
    QWidget::show();
    raise();
    takeKeyboard();
    // Keys need a focused widget to arrive at, so the window itself takes the focus when the
    // layout hides the search field.
    if (views_.searchField->isHidden())
        setFocus(Qt::OtherFocusReason);
    else
        views_.searchField->setFocus(Qt::OtherFocusReason);
}

// Calls the format panel's own dismiss rather than hideFormatPanel(), which would hand the
// keyboard back to a window about to be hidden.
void CandidateWindow::dismiss()
{
    if (views_.formatPanel)
        views_.formatPanel->dismiss();
    hide();
}

// A window across two screens belongs to the one holding its centre: 400 wide at x 1700, its
// centre is at 1899, still on a screen 1920 wide that starts at 0. The full frame decides the
// match, but the visible frame is returned. A centre on no screen falls through to the other
// choices, ending with the window's own frame.
QRect CandidateWindow::visibleFrameForCurrentWindow() const
{
    const QList<platform::ScreenInfo> all = screens();
    const QPoint centre = frameGeometry().center();
    for (const platform::ScreenInfo& screen : all) {
        if (screen.frame.contains(centre))
            return screen.visibleFrame;
    }
    if (QScreen* own = QWidget::screen())
        return own->availableGeometry();
    if (const auto main = platform::screens().mainScreen())
        return main->visibleFrame;
    if (!all.isEmpty())
        return all.first().visibleFrame;
    return frameGeometry();
}

void CandidateWindow::keepFullyOnScreen()
{
    const QPoint origin = PanelPlacement::clamped(pos(), size(), visibleFrameForCurrentWindow());
    if (origin != pos())
        move(origin);
}

void CandidateWindow::moveBy(int deltaX, int deltaY)
{
    if (deltaX == 0 && deltaY == 0)
        return;
    // Moves first, since the format panel is placed from this panel's new position rather than
    // shifted by the delta.
    move(pos() + QPoint(deltaX, deltaY));
    if (views_.formatPanel && views_.formatPanel->isVisible())
        placeFormatPanel();
}

bool CandidateWindow::containsInteractivePoint(const QPoint& point) const
{
    const FormatPanel* format = views_.formatPanel;
    const bool insideCandidate = frameGeometry().contains(point);
    // A hidden widget keeps its last geometry, so without this test points where the format panel
    // used to be would still count as inside.
    const bool formatShown = format && format->isVisible();
    const bool insideFormat = formatShown && format->frameGeometry().contains(point);
    if (DevConfig::isDebugMenuEnabled()) {
        Log::line(QStringLiteral("[CandidateWindow] outside-click hit test: point=") + pointText(point)
                  + QStringLiteral(", candidateFrame=") + rectText(frameGeometry()) + QStringLiteral(", formatFrame=")
                  + (formatShown ? rectText(format->frameGeometry()) : QStringLiteral("none"))
                  + QStringLiteral(", insideCandidate=") + Log::boolText(insideCandidate)
                  + QStringLiteral(", insideFormat=") + Log::boolText(insideFormat));
    }
    return insideCandidate || insideFormat;
}

// The keyboard.

void CandidateWindow::takeKeyboard()
{
    platform::panelFocus().take(quint32(winId()));
    activateWindow();
}

bool CandidateWindow::holdsKeyboard() const
{
    // A hidden panel answers false whatever the format panel holds, and returns before winId(),
    // which would create a native window if none existed yet.
    if (!isVisible())
        return false;
    const FormatPanel* format = views_.formatPanel;
    return platform::panelFocus().holds(quint32(winId())) || (format && format->holdsKeyboard());
}
