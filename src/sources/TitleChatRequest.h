#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The title request's chat body: a model, the system and user messages, and the JSON-object answer
// format. Unlike a Smart Fill request it has no temperature. Only encoded.
struct TitleChatMessage {
    QString role;
    QString content;

    bool operator==(const TitleChatMessage&) const = default;
};

struct TitleResponseFormat {
    QString type = QStringLiteral("json_object");

    bool operator==(const TitleResponseFormat&) const = default;
};

struct TitleChatRequest {
    QString model;
    QList<TitleChatMessage> messages;
    TitleResponseFormat responseFormat; // JSON key "response_format"

    bool operator==(const TitleChatRequest&) const = default;
};

// Compact JSON, keys in alphabetical order.
QByteArray encodedJson(const TitleChatRequest& request);
