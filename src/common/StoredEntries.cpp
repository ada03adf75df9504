/*
 * Walks a stored JSON list or map, handing one entry at a time to the caller's reader and
 * collecting those it refuses with their reasons. load() changes nothing in the defaults. The
 * caller decides which values go on to setAside(), which reads the collection already under its
 * key, extends it and writes the whole back.
 */
#include "common/StoredEntries.h"

#include "platform/storage/UserDefaults.h"

StoredEntries::Load StoredEntries::load(const platform::UserDefaults& defaults, const QString& key, Shape shape,
                                        const Reader& read)
{
    Load result;
    const std::optional<QJsonValue> stored = defaults.value(key);
    // Nothing stored leaves both flags false, so the caller can tell an absent key from a value of
    // the wrong shape.
    if (!stored)
        return result;
    result.stored = true;
    result.storedValue = *stored;
    const auto readEntry = [&](const QString& entry, const QJsonValue& value) {
        if (const std::optional<QString> reason = read(entry, value))
            result.failures.append({entry, *reason, value});
    };

    if (shape == Shape::list && stored->isArray()) {
        const QJsonArray array = stored->toArray();
        for (qsizetype index = 0; index < array.size(); ++index)
            readEntry(QString::number(index), array.at(index));
    } else if (shape == Shape::map && stored->isObject()) {
        const QJsonObject object = stored->toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            readEntry(it.key(), it.value());
    } else {
        result.wrongShape = true;
    }
    return result;
}

void StoredEntries::setAside(platform::UserDefaults& defaults, const QString& key, const QJsonArray& values)
{
    // A missing key gives a null value, whose toArray() is empty, so the first call starts a new
    // list.
    QJsonArray kept = defaults.value(key).value_or(QJsonValue()).toArray();
    for (const QJsonValue& value : values)
        kept.append(value);
    defaults.set(key, kept);
}

void StoredEntries::setAside(platform::UserDefaults& defaults, const QString& key, const QJsonObject& members)
{
    QJsonObject kept = defaults.value(key).value_or(QJsonValue()).toObject();
    // insert() replaces a member of the same name, so the latest unreadable value wins.
    for (auto it = members.constBegin(); it != members.constEnd(); ++it)
        kept.insert(it.key(), it.value());
    defaults.set(key, kept);
}
