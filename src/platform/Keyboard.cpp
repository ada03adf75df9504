/*
 * Sends queued key combinations one at a time, each as a series of timed key events. press()
 * appends a sequence, and startNext() takes the oldest and hands it to send(), by way of
 * awaitFocus() when its target window lacks the focus. postFrom() posts one event per timer turn,
 * and finish() reports the result and starts the next sequence. sending_ and sent_ record how far
 * the events got, which abandon() needs to release the keys still down.
 */
#include "platform/Keyboard.h"

#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "platform/Windows.h"

#include <ranges>

namespace platform {

namespace {
// The order in which modifier keys go down; they come up in reverse.
constexpr struct {
    Qt::KeyboardModifier modifier;
    Qt::Key key;
} modifierOrder[] = {
    {Qt::ControlModifier, Qt::Key_Control},
    {Qt::AltModifier, Qt::Key_Alt},
    {Qt::ShiftModifier, Qt::Key_Shift},
    {Qt::MetaModifier, Qt::Key_Super_L},
};

QList<Qt::Key> modifiersOf(Qt::KeyboardModifiers held)
{
    QList<Qt::Key> modifiers;
    // Modifiers outside the table, such as Qt::KeypadModifier, add no key.
    for (const auto& [modifier, key] : modifierOrder) {
        if (held.testFlag(modifier))
            modifiers.append(key);
    }
    return modifiers;
}

QList<std::pair<Qt::Key, bool>> eventsFor(Qt::Key key, const QList<Qt::Key>& modifiers)
{
    QList<std::pair<Qt::Key, bool>> events;
    for (const Qt::Key modifier : modifiers)
        events.append({modifier, true});
    events.append({key, true});
    events.append({key, false});
    for (const Qt::Key modifier : std::views::reverse(modifiers))
        events.append({modifier, false});
    return events;
}
} // namespace

void Keyboard::press(QKeyCombination keys, const std::optional<RunningApp>& target, Done done)
{
    auto sequence = std::make_shared<Sequence>();
    sequence->keys = keys;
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
    // Stays set while done callbacks run, so a press() made from one is queued and picked up by
    // the startNext() that ends finish().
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
    // The focus is looked at before the deadline, so a focus that arrives by the last look still
    // counts.
    if (windows().hasInputFocus(*sequence->target))
        return send(sequence);
    if (clock().monotonic() >= deadline)
        return finish(sequence, false);
    nextTimer_ = scheduler().after(focusPollInterval, [this, sequence, deadline] { awaitFocus(sequence, deadline); });
}

void Keyboard::send(const SequencePtr& sequence)
{
    releaseHeldKeys();
    sequence->modifiers = modifiersOf(sequence->keys.keyboardModifiers());
    sequence->events = eventsFor(sequence->keys.key(), sequence->modifiers);
    sending_ = sequence;
    postFrom(sequence, 0);
}

void Keyboard::postFrom(const SequencePtr& sequence, qsizetype index)
{
    nextTimer_.reset();
    const auto& [key, down] = sequence->events.at(index);
    // The key's own down event comes right after the modifiers: for Ctrl+Shift+C the events are
    // Ctrl, Shift, C down, then C, Shift, Ctrl up, and index 2 equals the two modifiers.
    if (index == sequence->modifiers.size())
        postDownHolding(key, sequence->modifiers);
    else
        post(key, down);
    sent_ = index + 1;
    if (sent_ == sequence->events.size())
        return finish(sequence, true);
    nextTimer_ = scheduler().after(eventSpacing, [this, sequence, index] { postFrom(sequence, index + 1); });
}

void Keyboard::finish(const SequencePtr& sequence, bool sent)
{
    // Cleared before the callback, so an abandon() called from it finds no keys to release.
    sending_.reset();
    sent_ = 0;
    if (sequence->done)
        sequence->done(sent);
    startNext();
}

void Keyboard::abandon()
{
    // Neither the dropped presses nor the one under way get their done call.
    waiting_.clear();
    busy_ = false;
    if (nextTimer_)
        scheduler().cancel(*nextTimer_);
    nextTimer_.reset();
    if (!sending_)
        return;
    // Replays the events sent so far: after three events of Ctrl+C, C went down and up again, so
    // only Ctrl is left to release.
    QList<Qt::Key> down;
    for (qsizetype i = 0; i < sent_; ++i) {
        const auto& [key, isDown] = sending_->events.at(i);
        if (isDown)
            down.append(key);
        else
            down.removeOne(key);
    }
    for (const Qt::Key key : std::views::reverse(down))
        post(key, false);
    sending_.reset();
    sent_ = 0;
}

} // namespace platform
