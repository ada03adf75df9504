/*
 * Converts a SmartSource to and from its stored JSON object, and its type to and from the stored
 * name. Both directions of the type go through one table, and toJson and smartSourceFromJson must
 * use the same keys for a source to survive a round trip.
 */
#include "sources/SmartSource.h"

#include "common/EnumTable.h"
#include "common/JsonObjectReader.h"

namespace {

constexpr auto typeNames = enumTable<SmartSourceType>({
    {SmartSourceType::text, "text"},
    {SmartSourceType::url, "url"},
    {SmartSourceType::page, "page"},
    {SmartSourceType::unknown, "unknown"},
});
// The check is bounded by the last enumerator, so a type added behind it needs this bound moved
// too.
static_assert(typeNames.listsEachValueOnceUpTo(SmartSourceType::unknown));

} // namespace

QString rawValue(SmartSourceType type)
{
    return typeNames.text(type);
}

std::optional<SmartSourceType> smartSourceTypeFromRawValue(const QString& raw)
{
    return typeNames.value(raw);
}

QJsonObject toJson(const SmartSource& source)
{
    QJsonObject json{
        {QStringLiteral("id"), uuidJson(source.id)},
        {QStringLiteral("type"), rawValue(source.type)},
        {QStringLiteral("title"), source.title},
        {QStringLiteral("preview"), source.preview},
        {QStringLiteral("rawText"), source.rawText},
        {QStringLiteral("createdAt"), referenceDateJson(source.createdAt)},
    };
    // An address that is present but empty is still written; only an absent one leaves the key
    // out.
    if (source.sourceURL)
        json.insert(QStringLiteral("sourceURL"), *source.sourceURL);
    return json;
}

std::optional<SmartSource> smartSourceFromJson(const QJsonValue& json, QString* error)
{
    JsonObjectReader reader(json);
    SmartSource source;
    source.id = reader.uuid(QStringLiteral("id"));
    const QString type = reader.string(QStringLiteral("type"));
    source.title = reader.string(QStringLiteral("title"));
    source.preview = reader.string(QStringLiteral("preview"));
    source.rawText = reader.string(QStringLiteral("rawText"));
    source.sourceURL = reader.optionalString(QStringLiteral("sourceURL"));
    source.createdAt = reader.date(QStringLiteral("createdAt"));
    // The type name is looked up only if the reads so far succeeded. A name outside the table,
    // such as "video", fails the decode instead of becoming SmartSourceType::unknown, which stands
    // only for the stored word "unknown".
    if (reader.ok()) {
        if (const auto known = smartSourceTypeFromRawValue(type))
            source.type = *known;
        else
            reader.fail(QStringLiteral("key \"type\" has the unknown value \"%1\"").arg(type));
    }
    return reader.result(std::move(source), error);
}
