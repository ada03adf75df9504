/*
 * Turns a title request into the bytes of its chat body. The keys are spelled out here by hand, so
 * a field added to the structs stays out of the body until it is listed.
 */
#include "sources/TitleChatRequest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

QByteArray encodedJson(const TitleChatRequest& request)
{
    QJsonArray messages;
    for (const TitleChatMessage& message : request.messages)
        messages.append(QJsonObject{{QStringLiteral("role"), message.role}, {QStringLiteral("content"), message.content}});
    const QJsonObject body{
        {QStringLiteral("model"), request.model},
        {QStringLiteral("messages"), messages},
        {QStringLiteral("response_format"), QJsonObject{{QStringLiteral("type"), request.responseFormat.type}}},
    };
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}
