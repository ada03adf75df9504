/*
 * Converts a fill result to JSON and back, passing each row to the preview item converter. Reading
 * fetches the keys first, then checks the mode and the rows while the reader is ok, so one bad row
 * fails the whole result.
 */
#include "smartfill/model/SmartFillResult.h"

#include "common/JsonObjectReader.h"

#include <QJsonArray>

QJsonObject toJson(const SmartFillResult& result)
{
    QJsonArray items;
    // Rows are appended in list order and read back the same way, so their positions survive a
    // round trip.
    for (const PreviewItem& item : result.items)
        items.append(toJson(item));
    return QJsonObject{
        {QStringLiteral("requestID"), uuidJson(result.requestID)},
        {QStringLiteral("mode"), rawValue(result.mode)},
        {QStringLiteral("items"), items},
        {QStringLiteral("createdAt"), referenceDateJson(result.createdAt)},
    };
}

std::optional<SmartFillResult> smartFillResultFromJson(const QJsonValue& json, QString* error)
{
    JsonObjectReader reader(json);
    SmartFillResult result;
    result.requestID = reader.uuid(QStringLiteral("requestID"));
    const QString mode = reader.string(QStringLiteral("mode"));
    const QJsonValue items = reader.required(QStringLiteral("items"));
    result.createdAt = reader.date(QStringLiteral("createdAt"));

    if (reader.ok()) {
        if (const auto known = smartFillModeFromRawValue(mode))
            result.mode = *known;
        else
            reader.fail(QStringLiteral("key \"mode\" has the unknown value \"%1\"").arg(mode));
    }
    // Without this check a string or object under "items" would become an empty array in toArray()
    // and read as a result with no rows.
    if (reader.ok() && !items.isArray())
        reader.fail(QStringLiteral("key \"items\" is not a list"));
    if (reader.ok()) {
        QString inner;
        for (const QJsonValue& value : items.toArray()) {
            const auto item = previewItemFromJson(value, &inner);
            if (!item) {
                // The prefix tells which key held the bad row; the row's position is not included.
                reader.fail(QStringLiteral("key \"items\": ") + inner);
                break;
            }
            result.items.append(*item);
        }
    }
    return reader.result(std::move(result), error);
}
