#pragma once

#include "hud/FeedbackStyle.h"
#include "hud/FeedbackViewState.h"

#include <QScreen>
#include <QWidget>
#include <functional>
#include <optional>

class PermissionManager;
class QueueFeedbackView;

// The HUD window: a borderless panel that floats above everything, centred low on the screen, and never
// takes the focus from the application being worked in. Its action button stays clickable.
class FeedbackWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr int hudHeight = 176;
    static constexpr int hudWidth = 176;
    static constexpr int hudWidthWithAction = 256;

    // Without a screen of its own the window goes where ScreenHelper places it, reading the front
    // application's window only with desktop access.
    FeedbackWindow(const PermissionManager& permissions, std::optional<QString> message, std::optional<int> count,
                   FeedbackStyle style, QScreen* screen, std::optional<QString> actionTitle,
                   std::function<void()> action);

    FeedbackViewState state;

    void updateContent(int count, FeedbackStyle style, QScreen* preferredScreen);
    void updateContent(const QString& message, FeedbackStyle style, QScreen* preferredScreen,
                       std::optional<QString> actionTitle, std::function<void()> action);
    // Centres the window on the preferred screen, else on the screen ScreenHelper chooses; with no
    // screen at all it stays where it is.
    void updatePosition(QScreen* preferredScreen);

    QueueFeedbackView* view() const { return view_; }

    // Where a window of `size` goes on a screen's visible frame: centred horizontally, its centre 30 % of
    // the frame's height above the frame's bottom edge.
    static QPoint originFor(const QRect& visibleFrame, const QSize& size);

private:
    void setupUI();
    void updateFrameForCurrentContent(QScreen* preferredScreen);
    QSize contentSize() const;
    void applyShape();

    const PermissionManager& permissions_;
    QueueFeedbackView* view_;
};
