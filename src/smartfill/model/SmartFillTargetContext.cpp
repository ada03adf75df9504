/*
 * Converts the description of the target cell to JSON and back. Single-valued fields are optional
 * and appear only when set, while the header list is written in every case; the key names must
 * match in both directions.
 */
#include "smartfill/model/SmartFillTargetContext.h"

#include "common/JsonObjectReader.h"

#include <QJsonArray>

QJsonObject toJson(const SmartFillTargetContext& context)
{
    // With no neighboring headers this writes an empty array rather than leaving the key out,
    // which matters because the reading side does not fetch it through an optional call.
    QJsonObject json{{QStringLiteral("neighboringHeaders"), QJsonArray::fromStringList(context.neighboringHeaders)}};
    // Set but empty text is still written as "", so it stays distinct from an unset name, whose
    // key is absent.
    if (context.appName)
        json.insert(QStringLiteral("appName"), *context.appName);
    if (context.activeCell)
        json.insert(QStringLiteral("activeCell"), *context.activeCell);
    if (context.activeRow)
        json.insert(QStringLiteral("activeRow"), *context.activeRow);
    if (context.activeColumn)
        json.insert(QStringLiteral("activeColumn"), *context.activeColumn);
    if (context.fieldName)
        json.insert(QStringLiteral("fieldName"), *context.fieldName);
    return json;
}

std::optional<SmartFillTargetContext> smartFillTargetContextFromJson(const QJsonValue& json, QString* error)
{
    JsonObjectReader reader(json);
    SmartFillTargetContext context;
    context.appName = reader.optionalString(QStringLiteral("appName"));
    context.activeCell = reader.optionalString(QStringLiteral("activeCell"));
    context.activeRow = reader.optionalInteger(QStringLiteral("activeRow"));
    context.activeColumn = reader.optionalInteger(QStringLiteral("activeColumn"));
    context.fieldName = reader.optionalString(QStringLiteral("fieldName"));
    context.neighboringHeaders = reader.stringList(QStringLiteral("neighboringHeaders"));
    return reader.result(std::move(context), error);
}
