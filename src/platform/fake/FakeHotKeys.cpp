#include "platform/fake/FakeHotKeys.h"

#include "platform/fake/KeyNames.h"

namespace platform::fake {

FakeHotKeys::FakeHotKeys(std::shared_ptr<Recorder> recorder, std::shared_ptr<Clock> clock)
    : recorder_(std::move(recorder))
    , clock_(std::move(clock))
{
}

int FakeHotKeys::registerHotKey(Id id, quint16 keyCode, quint32 modifierFlags)
{
    recorder_->record(clock_->monotonic(), QStringLiteral("hotkey register %1 %2")
                                               .arg(id)
                                               .arg(KeyNames::combination(keyCode, modifierFlags)));
    const Combination combination{keyCode, modifierFlags};
    if (takenByOthers.contains(combination))
        return statusTakenByAnotherClient;
    registered.insert(id, combination);
    return 0;
}

void FakeHotKeys::unregisterHotKey(Id id)
{
    recorder_->record(clock_->monotonic(), QStringLiteral("hotkey unregister %1").arg(id));
    registered.remove(id);
}

bool FakeHotKeys::press(quint16 keyCode, quint32 modifierFlags)
{
    for (auto it = registered.cbegin(); it != registered.cend(); ++it) {
        if (it.value() == Combination{keyCode, modifierFlags}) {
            if (onHotKeyPressed)
                onHotKeyPressed(it.key());
            return true;
        }
    }
    return false;
}

} // namespace platform::fake
