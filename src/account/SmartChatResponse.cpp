/*
 * Decodes the proxy's chat reply, going from the raw bytes to an object, then to its choices and
 * the message in each. Inner failures travel up as text through the readers and become one
 * exception at the top.
 */
#include "account/SmartChatResponse.h"

#include "account/SmartServiceDecodingError.h"
#include "common/JsonObjectReader.h"

namespace {

std::optional<SmartChatChoice> choiceFromJson(const QJsonValue& json, QString* error)
{
    JsonObjectReader reader(json);
    JsonObjectReader message(reader.required(QStringLiteral("message")));
    SmartChatChoice choice;
    // Without a message, the reader has already failed; reading content as well would only replace
    // or repeat that reason.
    if (reader.ok()) {
        choice.message.content = message.string(QStringLiteral("content"));
        if (!message.ok())
            reader.fail(QStringLiteral("key \"message\": ") + message.error());
    }
    return reader.result(std::move(choice), error);
}

} // namespace

SmartChatResponse decodeSmartChatResponse(const QByteArray& data)
{
    const QString record = QStringLiteral("SmartChatResponse");
    JsonObjectReader reader(SmartServiceDecodingError::parsedJson(data, record));
    SmartChatResponse response{reader.list(QStringLiteral("choices"), choiceFromJson)};
    if (!reader.ok())
        throw SmartServiceDecodingError(record, reader.error());
    return response;
}
