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
// another client's.
class FakeHotKeys final : public HotKeys {
public:
    struct Combination {
        quint16 keyCode = 0;
        quint32 modifierFlags = 0;
        bool operator==(const Combination&) const = default;
    };

    FakeHotKeys(std::shared_ptr<Recorder> recorder, std::shared_ptr<Clock> clock);

    int registerHotKey(Id id, quint16 keyCode, quint32 modifierFlags) override;
    void unregisterHotKey(Id id) override;

    // The user presses the combination; false when no hot key is registered for it.
    bool press(quint16 keyCode, quint32 modifierFlags);

    QHash<Id, Combination> registered;
    QList<Combination> takenByOthers;

private:
    std::shared_ptr<Recorder> recorder_;
    std::shared_ptr<Clock> clock_;
};

} // namespace platform::fake
