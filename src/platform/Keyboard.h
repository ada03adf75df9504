#pragma once

#include "platform/RunningApp.h"

#include <QtGlobal>
#include <chrono>
#include <optional>

namespace platform {

// Simulated key presses. A press sends the modifier keys down (command, option, shift, control, as
// far as they are asked for), the key down and up, and the modifiers up in reverse order, 10 ms apart.
// Keys the user still holds (the modifiers of the hot key that started the work, above all) are released
// first, so they do not join the combination.
//
// X has no way to post keys to one process: with a target, its window is activated unless it already has
// the input focus, and the keys are sent only once the focus is there (waiting up to half a second). When
// the focus never arrives nothing is sent.
class Keyboard {
public:
    static constexpr std::chrono::milliseconds eventSpacing{10};
    static constexpr std::chrono::milliseconds focusTimeout{500};
    static constexpr std::chrono::milliseconds focusPollInterval{10};

    virtual ~Keyboard() = default;

    // Presses and releases the key (a model key code) with the modifier bits held; without a target the
    // keys go to whatever has the input focus. Blocks the caller for the pauses. False when nothing was sent.
    bool press(quint16 keyCode, quint32 modifierFlags, const std::optional<RunningApp>& target);

protected:
    // False where no keys can be sent at all (no X11 session); press() then sends nothing.
    virtual bool isAvailable() const { return true; }
    // Releases every key that is still held down.
    virtual void releaseHeldKeys() = 0;
    // Posts one key event to the window with the input focus; a key without a mapping is skipped.
    virtual void post(quint16 keyCode, bool down) = 0;

private:
    bool waitForFocus(const RunningApp& target);
};

} // namespace platform
