#include "hud/FeedbackWindow.h"

#include "hud/QueueFeedbackView.h"
#include "system/ScreenHelper.h"
#include "platform/Desktop.h"

#include <QPainterPath>
#include <QRegion>
#include <cmath>

FeedbackWindow::FeedbackWindow(const PermissionManager& permissions, std::optional<QString> message,
                               std::optional<int> count, FeedbackStyle style, QScreen* screen,
                               std::optional<QString> actionTitle, std::function<void()> action)
    : QWidget(nullptr,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
                  | Qt::X11BypassWindowManagerHint | Qt::NoDropShadowWindowHint)
    , state(count, std::move(message), style, std::move(actionTitle), std::move(action))
    , permissions_(permissions)
    , view_(new QueueFeedbackView(state, this))
{
    resize(contentSize());
    setupUI();
    updatePosition(screen);
}

void FeedbackWindow::setupUI()
{
    // Override-redirect and never activated: showing it or pressing its button leaves the focus alone.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(QStringLiteral("Vendrigal HUD"));
    // Without a compositor translucent pixels turn black, so there the window is cut to the card instead
    // (applyShape).
    if (platform::desktop().hasCompositor())
        setAttribute(Qt::WA_TranslucentBackground);
    view_->setGeometry(0, 0, width(), height());
    applyShape();
}

QSize FeedbackWindow::contentSize() const
{
    return QSize(state.actionTitle() ? hudWidthWithAction : hudWidth, hudHeight);
}

void FeedbackWindow::updateContent(int count, FeedbackStyle style, QScreen* preferredScreen)
{
    state.setMessage(std::nullopt);
    state.setCount(count);
    state.setStyle(style);
    state.setActionTitle(std::nullopt);
    state.action = nullptr;
    updateFrameForCurrentContent(preferredScreen);
}

void FeedbackWindow::updateContent(const QString& message, FeedbackStyle style, QScreen* preferredScreen,
                                   std::optional<QString> actionTitle, std::function<void()> action)
{
    state.setCount(std::nullopt);
    state.setMessage(message);
    state.setStyle(style);
    state.setActionTitle(std::move(actionTitle));
    state.action = std::move(action);
    updateFrameForCurrentContent(preferredScreen);
}

void FeedbackWindow::updateFrameForCurrentContent(QScreen* preferredScreen)
{
    const QSize size = contentSize();
    if (size != QWidget::size()) {
        // Resized and re-centred in one step, so the window never shows at an in-between place.
        const QPoint center = geometry().center();
        setGeometry(QRect(QPoint(center.x() - size.width() / 2, pos().y()), size));
        view_->setGeometry(0, 0, size.width(), size.height());
        applyShape();
    }
    updatePosition(preferredScreen);
}

void FeedbackWindow::updatePosition(QScreen* preferredScreen)
{
    QRect visibleFrame;
    if (preferredScreen) {
        visibleFrame = preferredScreen->availableGeometry();
    } else if (const auto screen = ScreenHelper::resolveTargetScreen(permissions_)) {
        visibleFrame = screen->visibleFrame;
    } else {
        return;
    }
    move(originFor(visibleFrame, size()));
}

QPoint FeedbackWindow::originFor(const QRect& visibleFrame, const QSize& size)
{
    // The placement is defined bottom-up (centre at 30 % of the height above the bottom edge); with y
    // growing downwards that is 70 % of the height below the top edge.
    const double centerX = visibleFrame.x() + visibleFrame.width() * 0.5;
    const double centerY = visibleFrame.y() + visibleFrame.height() * (1.0 - 0.3);
    return QPoint(int(std::lround(centerX - size.width() * 0.5)), int(std::lround(centerY - size.height() * 0.5)));
}

void FeedbackWindow::applyShape()
{
    if (testAttribute(Qt::WA_TranslucentBackground))
        return;
    QPainterPath card;
    card.addRoundedRect(view_->cardRect(), 16, 16);
    setMask(QRegion(card.toFillPolygon().toPolygon()));
}
