#pragma once

#include "platform/Clock.h"
#include "platform/HotKeys.h"
#include "platform/fake/Recorder.h"

#include <QHash>
#include <QSet>
#include <memory>

namespace platform::fake {

// Hot keys a test presses with `press`. Registrations are recorded as "hotkey register <id> Alt+c" (the
// modifiers and the key's X keysym) and "hotkey unregister <id>"; combinations in `takenByOthers` fail as
// another client's. A combination is described as "keysym=<keysym name>, mods=<X modifiers>".
class FakeHotKeys final : public HotKeys {
public:
    FakeHotKeys(std::shared_ptr<Recorder> recorder, std::shared_ptr<Clock> clock);

    int registerHotKey(Id id, QKeyCombination keys) override;
    void unregisterHotKey(Id id) override;
    QString describe(QKeyCombination keys) const override;

    // The user presses the combination; false when no hot key is registered for it.
    bool press(QKeyCombination keys);

    QHash<Id, QKeyCombination> registered;
    QList<QKeyCombination> takenByOthers;

private:
    std::shared_ptr<Recorder> recorder_;
    std::shared_ptr<Clock> clock_;
};

} // namespace platform::fake
