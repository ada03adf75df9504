#pragma once

#include <QtGlobal>
#include <functional>

namespace platform {

// System-wide hot keys: a key (model key code) with modifier bits, each under a caller-chosen id.
class HotKeys {
public:
    using Id = quint32;
    // Registration statuses besides 0 (success).
    static constexpr int statusTakenByAnotherClient = 10; // the X error BadAccess
    static constexpr int statusNoSuchKey = -1;            // the keyboard has no key for the key code
    static constexpr int statusUnavailable = -2;          // no desktop session to take hot keys from

    virtual ~HotKeys() = default;

    // Registers the combination under the id; 0 on success, else a status above (or another X error
    // code). A failed registration leaves nothing registered for the id.
    virtual int registerHotKey(Id id, quint16 keyCode, quint32 modifierFlags) = 0;
    // Unregistering an unknown id does nothing.
    virtual void unregisterHotKey(Id id) = 0;

    // Called on the main thread with the id of each registered hot key the user presses.
    std::function<void(Id)> onHotKeyPressed;
};

// The installed platform's hot keys (see Platform.h).
HotKeys& hotKeys();

} // namespace platform
