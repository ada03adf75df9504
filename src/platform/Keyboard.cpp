#include "platform/Keyboard.h"

#include "platform/KeyCodes.h"
#include "platform/Platform.h"

#include <QList>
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
} // namespace

bool Keyboard::press(quint16 keyCode, quint32 modifierFlags, const std::optional<RunningApp>& target)
{
    if (!isAvailable() || (target && !waitForFocus(*target)))
        return false;
    releaseHeldKeys();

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

    for (qsizetype i = 0; i < events.size(); ++i) {
        if (i > 0)
            clock().sleep(eventSpacing);
        post(events.at(i).first, events.at(i).second);
    }
    return true;
}

bool Keyboard::waitForFocus(const RunningApp& target)
{
    if (windows().hasInputFocus(target))
        return true;
    if (!windows().activate(target))
        return false;
    const auto deadline = clock().monotonic() + focusTimeout;
    while (!windows().hasInputFocus(target)) {
        if (clock().monotonic() >= deadline)
            return false;
        clock().sleep(focusPollInterval);
    }
    return true;
}

} // namespace platform
