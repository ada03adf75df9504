#pragma once

#include "shortcuts/ShortcutAction.h"
#include "platform/HotKeys.h"
#include "platform/InputEvent.h"

#include <QList>
#include <QObject>
#include <functional>
#include <map>

class AppSettings;
class PermissionManager;

// The seven global actions as system-wide hot keys. A hot-key press that passes the permission gate is
// announced as actionTriggered() on a later turn of the main loop. Main thread only.
class ShortcutManager : public QObject {
    Q_OBJECT

public:
    // The hot keys are the settings' shortcuts; a press passes while the program is operational.
    ShortcutManager(const AppSettings& settings, const PermissionManager& permissions);

    void setup();
    // Unregisters every hot key and the press handler.
    void shutdown();
    // Brings the hot keys in line with the shortcuts; call it after any change of the custom shortcuts.
    // A hot key whose combination is unchanged stays registered throughout (a press is never lost to a
    // reload); the others are unregistered, then registered anew. Returns the actions whose hot key
    // could not be registered (another program may hold the combination), in order; none while
    // suspended.
    QList<ShortcutAction> reloadShortcuts();
    // While the settings window records a new combination every hot key is off, so the combination
    // reaches the recorder instead of firing its action. A reload meanwhile takes effect at the resume.
    // Calls nest.
    void suspendHotKeys();
    void resumeHotKeys();
    // Whether a key event is the action's current shortcut (Caps Lock and other modifiers ignored);
    // always false while the program is not operational or is terminating.
    bool matches(const platform::InputEvent& event, ShortcutAction action) const;

    // The hot keys whose registration succeeded, with their identifier (position in globalActions + 1).
    std::map<ShortcutAction, platform::HotKeys::Id> hotKeyRefs;
    bool eventHandlerInstalled = false;

Q_SIGNALS:
    // The action of each hot-key press that passes the gate.
    void actionTriggered(ShortcutAction action);

private:
    // Registers every hot key not registered with its current combination yet.
    QList<ShortcutAction> registerGlobalHotKeys();
    void unregisterGlobalHotKeys();
    void handleHotKey(platform::HotKeys::Id id);

    const AppSettings& settings_;
    const PermissionManager& permissions_;
    // The combination each hot key of hotKeyRefs is registered with.
    std::map<ShortcutAction, Shortcut> registeredShortcuts_;
    int suspensions_ = 0;
    // Whether the hot keys should be registered when no suspension holds them off.
    bool wanted_ = false;
};
