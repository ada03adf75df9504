#pragma once

#include "shortcuts/ShortcutAction.h"
#include "platform/HotKeys.h"
#include "platform/InputEvent.h"

#include <QList>
#include <functional>
#include <map>

class AppSettings;
class PermissionManager;

// The seven global actions as system-wide hot keys. A hot-key press that passes the permission gate is
// handed to onAction on a later turn of the main loop. Main thread only.
class ShortcutManager {
public:
    // The hot keys are the settings' shortcuts; a press passes while the program is operational.
    ShortcutManager(const AppSettings& settings, const PermissionManager& permissions);

    void setup();
    // Unregisters every hot key and the press handler.
    void shutdown();
    // Registers all hot keys afresh; call it after any change of the custom shortcuts. Returns the
    // actions whose hot key could not be registered (another program may hold the combination), in
    // order; none while suspended.
    QList<ShortcutAction> reloadShortcuts();
    // While the settings window records a new combination every hot key is off, so the combination
    // reaches the recorder instead of firing its action. A reload meanwhile takes effect at the resume.
    // Calls nest.
    void suspendHotKeys();
    void resumeHotKeys();
    // Whether a key event is the action's current shortcut (Caps Lock and other modifiers ignored);
    // always false while the program is not operational or is terminating.
    bool matches(const platform::InputEvent& event, ShortcutAction action) const;

    // Receives the action of each hot-key press that passes the gate.
    std::function<void(ShortcutAction)> onAction;

    // The hot keys whose registration succeeded, with their identifier (position in globalActions + 1).
    std::map<ShortcutAction, platform::HotKeys::Id> hotKeyRefs;
    bool eventHandlerInstalled = false;

private:
    QList<ShortcutAction> registerGlobalHotKeys();
    void unregisterGlobalHotKeys();
    void handleHotKey(platform::HotKeys::Id id);

    const AppSettings& settings_;
    const PermissionManager& permissions_;
    int suspensions_ = 0;
    // Whether the hot keys should be registered when no suspension holds them off.
    bool wanted_ = false;
};
