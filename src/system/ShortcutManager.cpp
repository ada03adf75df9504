/*
 * Keeps the registered hot keys in line with the settings' shortcuts and turns presses into
 * actionTriggered(). Two things decide whether keys are registered: wanted_, set by
 * reloadShortcuts() and cleared by shutdown(), and the suspension count. registerGlobalHotKeys()
 * works by difference against registeredShortcuts_, which holds the same actions as hotKeyRefs, so
 * both maps must change together. A press comes back as an identifier, which handleHotKey() maps
 * to an action and checks against the permissions.
 */
#include "system/ShortcutManager.h"

#include "stores/AppSettings.h"
#include "system/PermissionManager.h"
#include "platform/runtime/Log.h"
#include "platform/HotKeys.h"
#include "platform/Scheduler.h"

#include <QPointer>

using platform::Log;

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
    // Cleared so that a resume after a shut-down registers nothing.
    wanted_ = false;
    unregisterGlobalHotKeys();
}

QList<ShortcutAction> ShortcutManager::reloadShortcuts()
{
    Log::line(QStringLiteral("[ShortcutManager] reloadShortcuts() — re-registering all hotkeys"));
    // Recorded even while suspended; resumeHotKeys() reads it to do the registration put off here.
    wanted_ = true;
    if (suspensions_ > 0)
        return {};
    return registerGlobalHotKeys();
}

void ShortcutManager::suspendHotKeys()
{
    // Only the step from 0 to 1 unregisters: two calls give 1 and 2, two resumes then give 1 and
    // 0, and the last of these registers again.
    if (suspensions_++ > 0)
        return;
    Log::line(QStringLiteral("[ShortcutManager] Hot keys paused while a shortcut is recorded"));
    unregisterGlobalHotKeys();
}

void ShortcutManager::resumeHotKeys()
{
    // A resume without a suspension is ignored, so the count never drops below zero.
    if (suspensions_ == 0 || --suspensions_ > 0)
        return;
    Log::line(QStringLiteral("[ShortcutManager] Hot keys resumed"));
    if (wanted_)
        registerGlobalHotKeys();
}

QList<ShortcutAction> ShortcutManager::registerGlobalHotKeys()
{
    platform::HotKeys& hotKeys = platform::hotKeys();
    const QList<ShortcutAction>& actions = ShortcutActions::globalActions();
    // Every changed hot key lets go of its old combination first, so two actions may swap theirs.
    for (const ShortcutAction action : actions) {
        const auto registered = registeredShortcuts_.find(action);
        if (registered == registeredShortcuts_.end() || registered->second == settings_.shortcut(action))
            continue;
        hotKeys.unregisterHotKey(hotKeyRefs.at(action));
        hotKeyRefs.erase(action);
        registeredShortcuts_.erase(registered);
    }

    QList<ShortcutAction> failed;
    for (qsizetype i = 0; i < actions.size(); ++i) {
        const ShortcutAction action = actions.at(i);
        // Identifiers start at 1: the action at index 0 gets 1, the one at index 6 gets 7, and
        // handleHotKey() subtracts the 1 again. They depend on the order of globalActions(), not
        // on the combination.
        const platform::HotKeys::Id id = platform::HotKeys::Id(i + 1);
        const Shortcut shortcut = settings_.shortcut(action);
        const QString combination =
            QStringLiteral("%1 (%2)").arg(shortcut.displayString(), hotKeys.describe(shortcut.combination()));
        if (registeredShortcuts_.count(action) > 0) {
            Log::line(QStringLiteral("[ShortcutManager] Kept '%1': %2").arg(title(action), combination));
            continue;
        }
        const int status = hotKeys.registerHotKey(id, shortcut.combination());
        if (status == 0) {
            hotKeyRefs[action] = id;
            registeredShortcuts_[action] = shortcut;
            Log::line(QStringLiteral("[ShortcutManager] Registered '%1': %2").arg(title(action), combination));
        } else {
            Log::line(QStringLiteral("[ShortcutManager] FAILED to register '%1' status=%2").arg(title(action)).arg(status));
            // Entered in neither map, so the next reload tries it again.
            failed.append(action);
        }
    }

    hotKeys.onHotKeyPressed = [this](platform::HotKeys::Id id) { handleHotKey(id); };
    eventHandlerInstalled = true;
    Log::line(QStringLiteral("[ShortcutManager] X11 hot key handler installed successfully"));
    return failed;
}

void ShortcutManager::unregisterGlobalHotKeys()
{
    Log::line(QStringLiteral("[ShortcutManager] unregisterGlobalHotKeys() — removing %1 hotkeys").arg(hotKeyRefs.size()));
    platform::HotKeys& hotKeys = platform::hotKeys();
    for (const auto& [action, id] : hotKeyRefs)
        hotKeys.unregisterHotKey(id);
    hotKeyRefs.clear();
    registeredShortcuts_.clear();
    if (eventHandlerInstalled) {
        // The handler captures this, so it is taken down along with the keys.
        hotKeys.onHotKeyPressed = {};
        eventHandlerInstalled = false;
    }
}

void ShortcutManager::handleHotKey(platform::HotKeys::Id id)
{
    const QList<ShortcutAction>& actions = ShortcutActions::globalActions();
    // Checked before the index is formed, as actions.at() requires a valid one.
    if (id < 1 || id > platform::HotKeys::Id(actions.size()))
        return;
    const ShortcutAction action = actions.at(qsizetype(id) - 1);
    Log::line(QStringLiteral("[ShortcutManager] X11 hotkey fired: ") + title(action) + QStringLiteral(" | operational=")
              + Log::boolText(permissions_.isOperational()) + QStringLiteral(" terminating=") + Log::boolText(permissions_.isTerminating()));
    // openPastePanel passes without operational mode; termination stops it like the others.
    if (permissions_.isTerminating() || (!permissions_.isOperational() && action != ShortcutAction::openPastePanel))
        return;
    // Always on a later turn of the main loop, after the key event has been handled.
    platform::scheduler().after(std::chrono::milliseconds(0), [alive = QPointer<ShortcutManager>(this), action] {
        if (alive)
            Q_EMIT alive->actionTriggered(action);
    });
}

bool ShortcutManager::matches(const platform::InputEvent& event, ShortcutAction action) const
{
    if (!permissions_.isOperational() || permissions_.isTerminating())
        return false;
    // Reads the settings rather than registeredShortcuts_, so an action matches even while
    // suspended or when its registration failed.
    const Shortcut shortcut = settings_.shortcut(action);
    return Shortcut(event.key, event.modifiers) == shortcut;
}
