#pragma once

#include "hud/FeedbackStyle.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

// What the HUD shows. Every change of a published field (all but `action`) is announced by changed(),
// so the view re-renders. When `message` is set the view shows it and ignores `count`.
class FeedbackViewState : public QObject {
    Q_OBJECT

public:
    FeedbackViewState(std::optional<int> count, std::optional<QString> message, FeedbackStyle style,
                      std::optional<QString> actionTitle, std::function<void()> action);

    std::optional<int> count() const { return count_; }
    std::optional<QString> message() const { return message_; }
    FeedbackStyle style() const { return style_; }
    std::optional<QString> actionTitle() const { return actionTitle_; }

    void setCount(std::optional<int> count);
    void setMessage(std::optional<QString> message);
    void setStyle(FeedbackStyle style);
    void setActionTitle(std::optional<QString> actionTitle);

    // Run when the action button is pressed; not published.
    std::function<void()> action;

Q_SIGNALS:
    void changed();

private:
    std::optional<int> count_;
    std::optional<QString> message_;
    FeedbackStyle style_ = FeedbackStyle::queue;
    std::optional<QString> actionTitle_;
};
