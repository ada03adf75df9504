/*
 * Keeps the user's shortcut overrides in a map and two plain settings in the user defaults. Making
 * the object first loads the stored overrides, then drops those that equal an outdated default.
 * Lookups try the map and fall back to the action's default, while changes to an override write
 * the whole map back as one JSON object. The history limit and the delete flag bypass the object
 * through static methods that go to the defaults each time.
 */
#include "stores/AppSettings.h"

#include "common/StoredEntries.h"
#include "platform/runtime/Log.h"
#include "platform/storage/UserDefaults.h"
#include "shortcuts/StoredShortcut.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

using platform::Log;
using platform::UserDefaults;

namespace {

QString key(const char* name)
{
    return QString::fromLatin1(name);
}

// Clamps while the value is still 64 bits wide, so a huge stored number becomes 999 rather than
// wrapping in the cast; 0 becomes 1.
int clampedLimit(qint64 value)
{
    return int(std::clamp<qint64>(value, 1, AppSettings::maximumHistoryLimit));
}

// Removes the action's override when it is exactly the given combination; true when it did.
bool removeIfEqual(std::map<ShortcutAction, Shortcut>& shortcuts, ShortcutAction action, const Shortcut& old)
{
    const auto it = shortcuts.find(action);
    if (it == shortcuts.end() || it->second != old)
        return false;
    shortcuts.erase(it);
    return true;
}

} // namespace

AppSettings::AppSettings()
{
    // The migration searches the loaded map; run before loading, it would find nothing, yet still
    // mark the defaults as current.
    load();
    migrateShortcutDefaultsIfNeeded();
}

Shortcut AppSettings::shortcut(ShortcutAction action) const
{
    const auto it = customShortcuts.find(action);
    return it != customShortcuts.end() ? it->second : defaultShortcut(action);
}

void AppSettings::setShortcut(const Shortcut& shortcut, ShortcutAction action)
{
    customShortcuts[action] = shortcut;
    save();
}

void AppSettings::resetShortcut(ShortcutAction action)
{
    // Without an override nothing changed, so nothing is written.
    if (customShortcuts.erase(action) > 0)
        save();
}

std::optional<int> AppSettings::historyLimit()
{
    const auto stored = UserDefaults::standard().integer(key(historyLimitKey));
    if (!stored)
        return defaultHistoryLimit;
    // The unlimited marker is tested before clamping, which would turn -1 into a limit of 1.
    if (*stored == -1)
        return std::nullopt;
    return clampedLimit(*stored);
}

int AppSettings::historyLimitValue()
{
    // Unlimited has no number, so it gives 10 here, the same as the default;
    // isHistoryLimitUnlimited() tells the two apart.
    return historyLimit().value_or(defaultHistoryLimit);
}

bool AppSettings::isHistoryLimitUnlimited()
{
    return !historyLimit().has_value();
}

void AppSettings::setHistoryLimit(int value, bool unlimited)
{
    // Clamping keeps a limited value of -1 from being stored as the unlimited marker: it is stored
    // as 1.
    UserDefaults::standard().set(key(historyLimitKey), unlimited ? qint64(-1) : qint64(clampedLimit(value)));
}

bool AppSettings::deletePastedQueueItems()
{
    return UserDefaults::standard().boolean(key(deletePastedQueueItemsKey)).value_or(false);
}

void AppSettings::setDeletePastedQueueItems(bool enabled)
{
    UserDefaults::standard().set(key(deletePastedQueueItemsKey), enabled);
}

void AppSettings::save()
{
    QJsonObject object;
    for (const auto& [action, shortcut] : customShortcuts) {
        // Every key the recorder takes has a stored form; a key set by other means without one is left out.
        if (const std::optional<QJsonObject> stored = StoredShortcut::toJson(shortcut))
            object.insert(rawValue(action), *stored);
        else
            Log::line(QStringLiteral("[AppSettings] Not stored: custom shortcut for %1").arg(rawValue(action)));
    }
    UserDefaults::standard().setJsonData(key(shortcutsKey), QJsonDocument(object).toJson(QJsonDocument::Compact));
}

void AppSettings::load()
{
    // Members that name no action are left alone.
    const StoredEntries::Load loaded = StoredEntries::load(
        UserDefaults::standard(), key(shortcutsKey), StoredEntries::Shape::map,
        [this](const QString& member, const QJsonValue& value) -> std::optional<QString> {
            const auto action = shortcutActionFromRawValue(member);
            if (!action)
                return std::nullopt;
            const auto shortcut = StoredShortcut::fromJson(value);
            if (!shortcut)
                return QStringLiteral("unreadable");
            customShortcuts[*action] = *shortcut;
            return std::nullopt;
        });
    if (loaded.wrongShape)
        Log::line(QStringLiteral("[AppSettings] Stored custom shortcuts are not a JSON object; using the defaults"));
    for (const StoredEntries::Failure& failure : loaded.failures)
        Log::line(QStringLiteral("[AppSettings] Skipped unreadable custom shortcut for %1").arg(failure.entry));
}

void AppSettings::migrateShortcutDefaultsIfNeeded()
{
    UserDefaults& defaults = UserDefaults::standard();
    // A missing version counts as 0, so such a store is migrated as well.
    if (defaults.integer(key(shortcutDefaultsVersionKey)).value_or(0) >= currentShortcutDefaultsVersion)
        return;
    // Version 1 put the two paste-all actions on Return; they now default to the arrows.
    const bool verticalRemoved =
        removeIfEqual(customShortcuts, ShortcutAction::pasteAllVertical, Qt::CTRL | Qt::Key_Return);
    const bool inlineRemoved =
        removeIfEqual(customShortcuts, ShortcutAction::pasteAllInline, Qt::CTRL | Qt::SHIFT | Qt::Key_Return);
    // Stored even when nothing was removed, so the migration runs once and a user who later picks
    // Ctrl+Return keeps it.
    defaults.set(key(shortcutDefaultsVersionKey), qint64(currentShortcutDefaultsVersion));
    if (verticalRemoved || inlineRemoved)
        save();
}
