/*
 * Holds the HUD's fields and signals a change only when a setter gets a different value. Each
 * setter stores before it emits, so a directly connected slot reads the new value. Changing
 * several fields emits once for each, and such a slot sees the later ones still old.
 */
#include "hud/FeedbackViewState.h"

FeedbackViewState::FeedbackViewState(std::optional<int> count, std::optional<QString> message, FeedbackStyle style,
                                     std::optional<QString> actionTitle, std::function<void()> action)
    : action(std::move(action))
    , count_(count)
    , message_(std::move(message))
    , style_(style)
    , actionTitle_(std::move(actionTitle))
{
}

void FeedbackViewState::setCount(std::optional<int> count)
{
    // No count and a count of 0 differ, so going from one to the other signals.
    if (count == count_)
        return;
    count_ = count;
    Q_EMIT changed();
}

void FeedbackViewState::setMessage(std::optional<QString> message)
{
    if (message == message_)
        return;
    message_ = std::move(message);
    Q_EMIT changed();
}

void FeedbackViewState::setStyle(FeedbackStyle style)
{
    if (style == style_)
        return;
    style_ = style;
    Q_EMIT changed();
}

void FeedbackViewState::setActionTitle(std::optional<QString> actionTitle)
{
    if (actionTitle == actionTitle_)
        return;
    actionTitle_ = std::move(actionTitle);
    Q_EMIT changed();
}
