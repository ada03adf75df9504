/*
 * Decodes the two JSON layers of a title reply, the chat envelope and the title object, by the
 * same steps. The bytes are parsed to an object, a reader takes the keys and notes a failure, and
 * the failure is then thrown as a TitleDecodingError that begins with the record's name. A reader
 * does not throw by itself here, so each one is checked before its values are used.
 */
#include "sources/TitleChatResponse.h"

#include "common/JsonObjectReader.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// The object the data holds; throws when the data is no JSON object.
QJsonValue objectIn(const QByteArray& data, const QString& record)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    // Valid JSON can still be an array, such as [1], so a clean parse alone is not enough.
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        throw TitleDecodingError(record + QStringLiteral(": not a JSON object"));
    return document.object();
}

void throwUnlessRead(const JsonObjectReader& reader, const QString& record)
{
    if (!reader.ok())
        throw TitleDecodingError(record + QStringLiteral(": ") + reader.error());
}

} // namespace

// Keeps a second copy as std::string because what() returns a pointer that must stay valid as long
// as the exception.
TitleDecodingError::TitleDecodingError(const QString& description)
    : description_(description)
    , what_(description.toStdString())
{
}

TitleChatResponse decodeTitleChatResponse(const QByteArray& data)
{
    const QString record = QStringLiteral("TitleChatResponse");
    JsonObjectReader reader(objectIn(data, record));
    const QJsonValue choices = reader.required(QStringLiteral("choices"));
    if (reader.ok() && !choices.isArray())
        reader.fail(QStringLiteral("key \"choices\" is not a list"));
    // Must come before the loop: toArray() gives an empty array for a value of another type, which
    // would pass as a reply without choices. A list that really is empty does pass.
    throwUnlessRead(reader, record);
    TitleChatResponse response;
    for (const QJsonValue& choice : choices.toArray()) {
        JsonObjectReader choiceReader(choice);
        JsonObjectReader messageReader(choiceReader.required(QStringLiteral("message")));
        throwUnlessRead(choiceReader, record + QStringLiteral(" choice"));
        const QString content = messageReader.string(QStringLiteral("content"));
        throwUnlessRead(messageReader, record + QStringLiteral(" message"));
        response.choices.append(TitleChoice{TitleMessage{content}});
    }
    return response;
}

TitleResponse decodeTitleResponse(const QByteArray& data)
{
    const QString record = QStringLiteral("TitleResponse");
    JsonObjectReader reader(objectIn(data, record));
    const QString title = reader.string(QStringLiteral("title"));
    throwUnlessRead(reader, record);
    return TitleResponse{title};
}
