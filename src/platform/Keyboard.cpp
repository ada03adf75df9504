#include "platform/Keyboard.h"

#include "platform/keys/KeyCodes.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "platform/Windows.h"

#include <ranges>

namespace platform {

namespace {
// The order in which modifier keys go down; they come up in reverse.
constexpr struct {
    quint32 flag;
    quint16 keyCode;
} modifierOrder[] = {
    {ModifierFlag::ctrl, KeyCode::ctrl},
    {ModifierFlag::alt, KeyCode::alt},
    {ModifierFlag::shift, KeyCode::shift},
    {ModifierFlag::super, KeyCode::super},
};

QList<quint16> modifiersOf(quint32 modifierFlags)
{
    QList<quint16> modifiers;
    for (const auto& modifier : modifierOrder) {
        if (modifierFlags & modifier.flag)
            modifiers.append(modifier.keyCode);
    }
    return modifiers;
}

QList<std::pair<quint16, bool>> eventsFor(quint16 keyCode, const QList<quint16>& modifiers)
{
    QList<std::pair<quint16, bool>> events;
    for (const quint16 modifier : modifiers)
        events.append({modifier, true});
    events.append({keyCode, true});
    events.append({keyCode, false});
    for (const quint16 modifier : std::views::reverse(modifiers))
        events.append({modifier, false});
    return events;
}
} // namespace

void Keyboard::press(quint16 keyCode, quint32 modifierFlags, const std::optional<RunningApp>& target, Done done)
{
    auto sequence = std::make_shared<Sequence>();
    sequence->keyCode = keyCode;
    sequence->modifierFlags = modifierFlags;
    sequence->target = target;
    sequence->done = std::move(done);
    waiting_.append(sequence);
    if (!busy_)
        startNext();
}

void Keyboard::startNext()
{
    if (waiting_.isEmpty()) {
        busy_ = false;
        return;
    }
    busy_ = true;
    const SequencePtr sequence = waiting_.takeFirst();
    if (!isAvailable())
        return finish(sequence, false);
    if (!sequence->target || windows().hasInputFocus(*sequence->target))
        return send(sequence);
    if (!windows().activate(*sequence->target))
        return finish(sequence, false);
    awaitFocus(sequence, clock().monotonic() + focusTimeout);
}

void Keyboard::awaitFocus(const SequencePtr& sequence, std::chrono::milliseconds deadline)
{
    nextTimer_.reset();
    if (windows().hasInputFocus(*sequence->target))
        return send(sequence);
    if (clock().monotonic() >= deadline)
        return finish(sequence, false);
    nextTimer_ = scheduler().after(focusPollInterval, [this, sequence, deadline] { awaitFocus(sequence, deadline); });
}

void Keyboard::send(const SequencePtr& sequence)
{
    releaseHeldKeys();
    sequence->modifiers = modifiersOf(sequence->modifierFlags);
    sequence->events = eventsFor(sequence->keyCode, sequence->modifiers);
    sending_ = sequence;
    postFrom(sequence, 0);
}

void Keyboard::postFrom(const SequencePtr& sequence, qsizetype index)
{
    nextTimer_.reset();
    const auto& [keyCode, down] = sequence->events.at(index);
    if (index == sequence->modifiers.size())
        postDownHolding(keyCode, sequence->modifiers);
    else
        post(keyCode, down);
    sent_ = index + 1;
    if (sent_ == sequence->events.size())
        return finish(sequence, true);
    nextTimer_ = scheduler().after(eventSpacing, [this, sequence, index] { postFrom(sequence, index + 1); });
}

void Keyboard::finish(const SequencePtr& sequence, bool sent)
{
    sending_.reset();
    sent_ = 0;
    if (sequence->done)
        sequence->done(sent);
    startNext();
}

void Keyboard::abandon()
{
    waiting_.clear();
    busy_ = false;
    if (nextTimer_)
        scheduler().cancel(*nextTimer_);
    nextTimer_.reset();
    if (!sending_)
        return;
    QList<quint16> down;
    for (qsizetype i = 0; i < sent_; ++i) {
        const auto& [keyCode, isDown] = sending_->events.at(i);
        if (isDown)
            down.append(keyCode);
        else
            down.removeOne(keyCode);
    }
    for (const quint16 keyCode : std::views::reverse(down))
        post(keyCode, false);
    sending_.reset();
    sent_ = 0;
}

} // namespace platform
