#include "smartfill/ai/OpenAIPreviewResponse.h"

#include "common/JsonObjectReader.h"
#include "smartfill/ai/OpenAIDecodingError.h"

#include <QJsonArray>

namespace {

std::optional<bool> optionalBoolean(JsonObjectReader& reader, const QString& key)
{
    const auto value = reader.optional(key);
    if (!value)
        return std::nullopt;
    if (!value->isBool()) {
        reader.fail(QStringLiteral("key \"%1\" is not a Boolean").arg(key));
        return std::nullopt;
    }
    return value->toBool();
}

std::optional<OpenAIPreviewItem> itemFromJson(const QJsonValue& json, QString* error)
{
    JsonObjectReader reader(json);
    OpenAIPreviewItem item;
    item.label = reader.string(QStringLiteral("label"));
    item.value = reader.string(QStringLiteral("value"));
    item.isEnabled = optionalBoolean(reader, QStringLiteral("isEnabled"));
    item.sourceID = reader.optionalString(QStringLiteral("sourceID"));
    item.rowOffset = reader.optionalInteger(QStringLiteral("rowOffset"));
    item.columnOffset = reader.optionalInteger(QStringLiteral("columnOffset"));
    return reader.result(std::move(item), error);
}

} // namespace

OpenAIPreviewResponse decodeOpenAIPreviewResponse(const QByteArray& data)
{
    const QString record = QStringLiteral("OpenAIPreviewResponse");
    JsonObjectReader reader(parsedJson(data, record));
    const QJsonValue items = reader.required(QStringLiteral("items"));
    if (reader.ok() && !items.isArray())
        reader.fail(QStringLiteral("key \"items\" is not a list"));
    OpenAIPreviewResponse response;
    QString inner;
    for (const QJsonValue& value : items.toArray()) {
        const auto item = itemFromJson(value, &inner);
        if (!item) {
            reader.fail(QStringLiteral("key \"items\": ") + inner);
            break;
        }
        response.items.append(*item);
    }
    if (!reader.ok())
        throw OpenAIDecodingError(record, reader.error());
    return response;
}
