#pragma once

#include "platform/Clock.h"
#include "platform/Keyboard.h"
#include "platform/fake/FakeWindows.h"
#include "platform/fake/Recorder.h"

#include <QList>
#include <functional>
#include <memory>

namespace platform::fake {

// Records each key event with its fake time and the application that has the input focus, as
// "key down Control_L -> <wmClass>" (or "-> none"), and each release of a held key as "release held Alt_L";
// keys go by their X keysym names. It keeps which of the keys it pressed are still down; another program's
// release of one of them is played with releaseElsewhere(), recorded as "released elsewhere Control_L".
class FakeKeyboard final : public Keyboard {
public:
    FakeKeyboard(std::shared_ptr<Recorder> recorder, std::shared_ptr<Clock> clock,
                 std::shared_ptr<FakeWindows> windows);

    // Keys the user holds down, released by the next press.
    QList<Qt::Key> heldKeys;
    // Told of each key event after it was recorded, so a test can play the application that receives it
    // (one that reads the clipboard when Ctrl+V arrives, say).
    std::function<void(Qt::Key key, bool down)> onPost;

    // Another program releases the key: every program sending keys shares them with us.
    void releaseElsewhere(Qt::Key key);

protected:
    void releaseHeldKeys() override;
    void post(Qt::Key key, bool down) override;
    // Like the server, which drops the press of a modifier still down, it records only the ones pressed again.
    void postDownHolding(Qt::Key key, const QList<Qt::Key>& modifiers) override;

private:
    std::shared_ptr<Recorder> recorder_;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<FakeWindows> windows_;
    QList<Qt::Key> down_;
};

} // namespace platform::fake
