#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace platform {
class UserDefaults;
}

// Loads a store's list or map out of the user defaults one entry at a time: each readable entry goes to
// the store and each unreadable one is reported on its own, so one bad entry never costs the user the
// others (which the next save would otherwise overwrite). A stored value of the wrong shape loads
// nothing and is reported. What the store logs, and whether it keeps the unreadable values, is its own.
class StoredEntries {
public:
    enum class Shape { list, map };

    // One entry that could not be read: its index (as text) in a list or its member name in a map, why,
    // and the value itself.
    struct Failure {
        QString entry;
        QString reason;
        QJsonValue value;
    };

    struct Load {
        // Whether anything is stored under the key at all.
        bool stored = false;
        // Stored, but not a list (or not a map); then storedValue is what is there.
        bool wrongShape = false;
        QJsonValue storedValue;
        QList<Failure> failures;
    };

    // Takes an entry (its index as text, or its member name, and its value); answers why it cannot use
    // it, or nothing when it took the entry.
    using Reader = std::function<std::optional<QString>(const QString& entry, const QJsonValue& value)>;

    static Load load(const platform::UserDefaults& defaults, const QString& key, Shape shape, const Reader& read);

    // Keeps values that could not be read under `key`, after those kept there before.
    static void setAside(platform::UserDefaults& defaults, const QString& key, const QJsonArray& values);
    // Keeps members that could not be read under `key`, merged into those kept there before.
    static void setAside(platform::UserDefaults& defaults, const QString& key, const QJsonObject& members);
};
