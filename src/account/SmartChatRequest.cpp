/*
 * Turns a chat request into the JSON bytes to send. QJsonObject keeps its keys sorted, so the
 * order of the inserts does not affect the output: messages, model, response_format, temperature.
 */
#include "account/SmartChatRequest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

QByteArray encodedJson(const SmartChatRequest& request)
{
    QJsonArray messages;
    for (const SmartChatMessage& message : request.messages)
        messages.append(QJsonObject{{QStringLiteral("role"), message.role}, {QStringLiteral("content"), message.content}});
    QJsonObject body{
        {QStringLiteral("model"), request.model},
        {QStringLiteral("messages"), messages},
        {QStringLiteral("response_format"), QJsonObject{{QStringLiteral("type"), request.responseFormat.type}}},
    };
    // Without a value the key is left out, not sent as null.
    if (request.temperature)
        body.insert(QStringLiteral("temperature"), *request.temperature);
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}
