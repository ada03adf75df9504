/*
 * Turns a chat-completions reply into its record: one decoder runs per choice, and a failure held
 * by the readers becomes a single exception with the record's name and the reason.
 */
#include "smartfill/ai/OpenAIChatResponse.h"

#include "common/JsonObjectReader.h"
#include "smartfill/ai/OpenAIDecodingError.h"


namespace {

std::optional<OpenAIChoice> choiceFromJson(const QJsonValue& json, QString* error)
{
    JsonObjectReader reader(json);
    JsonObjectReader message(reader.required(QStringLiteral("message")));
    OpenAIChoice choice;
    if (reader.ok()) {
        choice.message.content = message.string(QStringLiteral("content"));
        // The message has its own reader, so its failure must be passed to the outer one.
        if (!message.ok())
            reader.fail(QStringLiteral("key \"message\": ") + message.error());
    }
    return reader.result(std::move(choice), error);
}

} // namespace

OpenAIChatResponse decodeOpenAIChatResponse(const QByteArray& data)
{
    const QString record = QStringLiteral("OpenAIChatResponse");
    JsonObjectReader reader(parsedJson(data, record));
    OpenAIChatResponse response{reader.list(QStringLiteral("choices"), choiceFromJson)};
    if (!reader.ok())
        throw OpenAIDecodingError(record, reader.error());
    return response;
}
