/*
 * Converts one preview row to a JSON object and back. Both directions spell the same key names
 * separately, so a key renamed in one must be renamed in the other, or a written row no longer
 * reads back.
 */
#include "smartfill/model/PreviewItem.h"

#include "common/JsonObjectReader.h"

QJsonObject toJson(const PreviewItem& item)
{
    QJsonObject json{
        {QStringLiteral("id"), uuidJson(item.id)},
        {QStringLiteral("label"), item.label},
        {QStringLiteral("value"), item.value},
        {QStringLiteral("isEnabled"), item.isEnabled},
    };
    if (item.sourceID)
        json.insert(QStringLiteral("sourceID"), uuidJson(*item.sourceID));
    // Tests whether an offset is set, not its value, so an offset of 0 is still written.
    if (item.rowOffset)
        json.insert(QStringLiteral("rowOffset"), *item.rowOffset);
    if (item.columnOffset)
        json.insert(QStringLiteral("columnOffset"), *item.columnOffset);
    return json;
}

std::optional<PreviewItem> previewItemFromJson(const QJsonValue& json, QString* error)
{
    JsonObjectReader reader(json);
    PreviewItem item;
    item.id = reader.uuid(QStringLiteral("id"));
    item.label = reader.string(QStringLiteral("label"));
    item.value = reader.string(QStringLiteral("value"));
    item.isEnabled = reader.boolean(QStringLiteral("isEnabled"));
    item.sourceID = reader.optionalUuid(QStringLiteral("sourceID"));
    item.rowOffset = reader.optionalInteger(QStringLiteral("rowOffset"));
    item.columnOffset = reader.optionalInteger(QStringLiteral("columnOffset"));
    // The reads above run without checks in between; the reader decides here whether the item or
    // nothing is returned.
    return reader.result(std::move(item), error);
}
