#include "platform/Keyboard.h"

#include "platform/KeyCodes.h"
#include "platform/Platform.h"

#include <ranges>

namespace platform {

namespace {
// The order in which modifier keys go down; they come up in reverse.
constexpr struct {
    quint32 flag;
    quint16 keyCode;
} modifierOrder[] = {
    {ModifierFlag::command, KeyCode::command},
    {ModifierFlag::option, KeyCode::option},
    {ModifierFlag::shift, KeyCode::shift},
    {ModifierFlag::control, KeyCode::control},
};

QList<std::pair<quint16, bool>> eventsFor(quint16 keyCode, quint32 modifierFlags)
{
    QList<std::pair<quint16, bool>> events;
    for (const auto& modifier : modifierOrder) {
        if (modifierFlags & modifier.flag)
            events.append({modifier.keyCode, true});
    }
    events.append({keyCode, true});
    events.append({keyCode, false});
    for (const auto& modifier : std::views::reverse(modifierOrder)) {
        if (modifierFlags & modifier.flag)
            events.append({modifier.keyCode, false});
    }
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
    if (windows().hasInputFocus(*sequence->target))
        return send(sequence);
    if (clock().monotonic() >= deadline)
        return finish(sequence, false);
    scheduler().after(focusPollInterval, [this, sequence, deadline] { awaitFocus(sequence, deadline); });
}

void Keyboard::send(const SequencePtr& sequence)
{
    releaseHeldKeys();
    sequence->events = eventsFor(sequence->keyCode, sequence->modifierFlags);
    postFrom(sequence, 0);
}

void Keyboard::postFrom(const SequencePtr& sequence, qsizetype index)
{
    const auto& [keyCode, down] = sequence->events.at(index);
    post(keyCode, down);
    if (index + 1 == sequence->events.size())
        return finish(sequence, true);
    scheduler().after(eventSpacing, [this, sequence, index] { postFrom(sequence, index + 1); });
}

void Keyboard::finish(const SequencePtr& sequence, bool sent)
{
    if (sequence->done)
        sequence->done(sent);
    startNext();
}

} // namespace platform
