/*
 * Converts snippets to JSON and back; toJson and fromJson must agree on the two keys, or saved
 * snippets no longer load.
 */
#include "snippets/Snippet.h"

#include <QJsonArray>
#include <QJsonDocument>

QJsonObject Snippet::toJson() const
{
    return QJsonObject{{QStringLiteral("trigger"), trigger}, {QStringLiteral("text"), text}};
}

std::optional<Snippet> Snippet::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject object = json.toObject();
    const QJsonValue trigger = object.value(QStringLiteral("trigger"));
    const QJsonValue text = object.value(QStringLiteral("text"));
    // A missing key yields an undefined value, which is no string, so it is refused like a wrong
    // type; empty strings pass.
    if (!trigger.isString() || !text.isString())
        return std::nullopt;
    return Snippet{trigger.toString(), text.toString()};
}

QByteArray Snippet::encodeList(const QList<Snippet>& snippets)
{
    QJsonArray array;
    for (const Snippet& snippet : snippets)
        array.append(snippet.toJson());
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}
