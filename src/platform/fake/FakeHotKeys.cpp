/*
 * Keeps hot keys in a table from id to key combination. Registering fills it, unregistering
 * empties it, and a simulated press searches it by combination to report the matching id.
 */
#include "platform/fake/FakeHotKeys.h"

#include "platform/fake/KeyNames.h"

#include <QStringList>

namespace platform::fake {

FakeHotKeys::FakeHotKeys(std::shared_ptr<Recorder> recorder, std::shared_ptr<Clock> clock)
    : recorder_(std::move(recorder))
    , clock_(std::move(clock))
{
}

int FakeHotKeys::registerHotKey(Id id, QKeyCombination keys)
{
    // Recorded before the check below, so a refused attempt shows in the record too.
    recorder_->record(clock_->monotonic(),
                      QStringLiteral("hotkey register %1 %2").arg(id).arg(KeyNames::combination(keys)));
    if (takenByOthers.contains(keys))
        return statusTakenByAnotherClient;
    // Registering an id again replaces its earlier combination.
    registered.insert(id, keys);
    return 0;
}

QString FakeHotKeys::describe(QKeyCombination keys) const
{
    // The order the X11 layer's log line gives them.
    static constexpr KeyNames::ModifierName names[] = {{Qt::ShiftModifier, "Shift"},
                                                       {Qt::ControlModifier, "Control"},
                                                       {Qt::AltModifier, "Alt"},
                                                       {Qt::MetaModifier, "Super"}};
    const QStringList modifiers = KeyNames::modifiers(keys.keyboardModifiers(), names);
    // Without modifiers the text ends in "mods=none".
    return QStringLiteral("keysym=%1, mods=%2")
        .arg(KeyNames::key(keys), modifiers.isEmpty() ? QStringLiteral("none") : modifiers.join(u'+'));
}

void FakeHotKeys::unregisterHotKey(Id id)
{
    recorder_->record(clock_->monotonic(), QStringLiteral("hotkey unregister %1").arg(id));
    registered.remove(id);
}

bool FakeHotKeys::press(QKeyCombination keys)
{
    // The table is keyed by id, so a press has to scan the values. The loop returns right after
    // the handler, so a handler that changes the table cannot upset the iteration.
    for (auto it = registered.cbegin(); it != registered.cend(); ++it) {
        if (it.value() == keys) {
            if (onHotKeyPressed)
                onHotKeyPressed(it.key());
            return true;
        }
    }
    return false;
}

} // namespace platform::fake
