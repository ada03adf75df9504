#pragma once

#include <QKeyCombination>
#include <QString>
#include <QtGlobal>
#include <functional>

namespace platform {

// System-wide hot keys: a key with its modifiers (Ctrl, Alt, Shift, Meta for Super), each under a
// caller-chosen id.
class HotKeys {
public:
    using Id = quint32;
    // Registration statuses besides 0 (success).
    static constexpr int statusTakenByAnotherClient = 10; // the X error BadAccess
    static constexpr int statusNoSuchKey = -1;            // the keyboard has no such key
    static constexpr int statusUnavailable = -2;          // no desktop session to take hot keys from

    virtual ~HotKeys() = default;

    // Registers the combination under the id; 0 on success, else a status above (or another X error
    // code). A failed registration leaves nothing registered for the id.
    virtual int registerHotKey(Id id, QKeyCombination keys) = 0;
    // Unregistering an unknown id does nothing.
    virtual void unregisterHotKey(Id id) = 0;
    // The combination as the desktop takes it, for the log ("keysym=0x63, mods=Shift+Alt" on X11).
    virtual QString describe(QKeyCombination keys) const = 0;

    // Called on the main thread with the id of each registered hot key the user presses.
    std::function<void(Id)> onHotKeyPressed;
};

// The installed platform's hot keys (see Platform.h).
HotKeys& hotKeys();

} // namespace platform
