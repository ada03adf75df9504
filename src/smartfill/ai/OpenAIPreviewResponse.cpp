/*
 * Decodes the preview JSON item by item, with readers that collect failures until one check at the
 * end throws, so a caller gets the whole preview or none of it.
 */
#include "smartfill/ai/OpenAIPreviewResponse.h"

#include "account/SmartServiceDecodingError.h"
#include "common/JsonObjectReader.h"

namespace {

std::optional<OpenAIPreviewItem> itemFromJson(const QJsonValue& json, QString* error)
{
    JsonObjectReader reader(json);
    OpenAIPreviewItem item;
    item.label = reader.string(QStringLiteral("label"));
    item.value = reader.string(QStringLiteral("value"));
    // An absent flag stays absent rather than false, because validation counts an item without the
    // flag as enabled.
    item.isEnabled = reader.optionalBoolean(QStringLiteral("isEnabled"));
    item.sourceID = reader.optionalString(QStringLiteral("sourceID"));
    item.rowOffset = reader.optionalInteger(QStringLiteral("rowOffset"));
    item.columnOffset = reader.optionalInteger(QStringLiteral("columnOffset"));
    return reader.result(std::move(item), error);
}

} // namespace

OpenAIPreviewResponse decodeOpenAIPreviewResponse(const QByteArray& data)
{
    const QString record = QStringLiteral("OpenAIPreviewResponse");
    JsonObjectReader reader(SmartServiceDecodingError::parsedJson(data, record));
    OpenAIPreviewResponse response{reader.list(QStringLiteral("items"), itemFromJson)};
    if (!reader.ok())
        throw SmartServiceDecodingError(record, reader.error());
    return response;
}
