#include "system/ShortcutManager.h"

#include "stores/AppSettings.h"
#include "system/PermissionManager.h"
#include "platform/Log.h"
#include "platform/Platform.h"

using platform::Log;

namespace {

// The modifier word the hot-key log lines report: Ctrl 256, Shift 512, Alt 2048, Super 4096.
int modifierWord(quint64 modifiers)
{
    int word = 0;
    if (modifiers & Shortcut::ctrl)
        word += 0x100;
    if (modifiers & Shortcut::shift)
        word += 0x200;
    if (modifiers & Shortcut::alt)
        word += 0x800;
    if (modifiers & Shortcut::super)
        word += 0x1000;
    return word;
}

} // namespace

ShortcutManager::ShortcutManager(const AppSettings& settings, const PermissionManager& permissions)
    : settings_(settings)
    , permissions_(permissions)
{
}

void ShortcutManager::setup()
{
    Log::line(QStringLiteral("[ShortcutManager] setup() called"));
    reloadShortcuts();
}

void ShortcutManager::shutdown()
{
    Log::line(QStringLiteral("[ShortcutManager] shutdown() — unregistering all hotkeys"));
    wanted_ = false;
    unregisterGlobalHotKeys();
}

QList<ShortcutAction> ShortcutManager::reloadShortcuts()
{
    Log::line(QStringLiteral("[ShortcutManager] reloadShortcuts() — re-registering all hotkeys"));
    wanted_ = true;
    unregisterGlobalHotKeys();
    if (suspensions_ > 0)
        return {};
    return registerGlobalHotKeys();
}

void ShortcutManager::suspendHotKeys()
{
    if (suspensions_++ > 0)
        return;
    Log::line(QStringLiteral("[ShortcutManager] Hot keys paused while a shortcut is recorded"));
    unregisterGlobalHotKeys();
}

void ShortcutManager::resumeHotKeys()
{
    if (suspensions_ == 0 || --suspensions_ > 0)
        return;
    Log::line(QStringLiteral("[ShortcutManager] Hot keys resumed"));
    if (wanted_)
        registerGlobalHotKeys();
}

QList<ShortcutAction> ShortcutManager::registerGlobalHotKeys()
{
    QList<ShortcutAction> failed;
    platform::HotKeys& hotKeys = platform::hotKeys();
    const QList<ShortcutAction>& actions = ShortcutActions::globalActions();
    for (qsizetype i = 0; i < actions.size(); ++i) {
        const ShortcutAction action = actions.at(i);
        const platform::HotKeys::Id id = platform::HotKeys::Id(i + 1);
        const Shortcut shortcut = settings_.shortcut(action);
        const int word = modifierWord(shortcut.modifiers);
        const int status = hotKeys.registerHotKey(id, shortcut.keyCode, quint32(shortcut.modifiers));
        if (status == 0) {
            hotKeyRefs[action] = id;
            Log::line(QStringLiteral("[ShortcutManager] Registered '%1': %2 (keyCode=%3, mods=%4)")
                          .arg(title(action), shortcut.displayString())
                          .arg(shortcut.keyCode)
                          .arg(word));
        } else {
            Log::line(QStringLiteral("[ShortcutManager] FAILED to register '%1' status=%2").arg(title(action)).arg(status));
            failed.append(action);
        }
    }

    hotKeys.onHotKeyPressed = [this](platform::HotKeys::Id id) { handleHotKey(id); };
    eventHandlerInstalled = true;
    Log::line(QStringLiteral("[ShortcutManager] Carbon event handler installed successfully"));
    return failed;
}

void ShortcutManager::unregisterGlobalHotKeys()
{
    Log::line(QStringLiteral("[ShortcutManager] unregisterGlobalHotKeys() — removing %1 hotkeys").arg(hotKeyRefs.size()));
    platform::HotKeys& hotKeys = platform::hotKeys();
    for (const auto& [action, id] : hotKeyRefs)
        hotKeys.unregisterHotKey(id);
    hotKeyRefs.clear();
    if (eventHandlerInstalled) {
        hotKeys.onHotKeyPressed = {};
        eventHandlerInstalled = false;
    }
}

void ShortcutManager::handleHotKey(platform::HotKeys::Id id)
{
    const QList<ShortcutAction>& actions = ShortcutActions::globalActions();
    if (id < 1 || id > platform::HotKeys::Id(actions.size()))
        return;
    const ShortcutAction action = actions.at(qsizetype(id) - 1);
    Log::line(QStringLiteral("[ShortcutManager] Carbon hotkey fired: ") + title(action) + QStringLiteral(" | operational=")
              + Log::boolText(permissions_.isOperational) + QStringLiteral(" terminating=") + Log::boolText(permissions_.isTerminating));
    if (permissions_.isTerminating || (!permissions_.isOperational && action != ShortcutAction::openPastePanel))
        return;
    // Always on a later turn of the main loop, after the key event has been handled.
    platform::scheduler().after(std::chrono::milliseconds(0), [this, action] {
        if (onAction)
            onAction(action);
    });
}

bool ShortcutManager::matches(const platform::InputEvent& event, ShortcutAction action) const
{
    if (!permissions_.isOperational || permissions_.isTerminating)
        return false;
    const Shortcut shortcut = settings_.shortcut(action);
    return event.keyCode == shortcut.keyCode && Shortcut::normalize(event.modifierFlags) == shortcut.modifiers;
}
