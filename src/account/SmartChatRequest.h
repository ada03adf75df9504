#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The chat-completions request body sent to the AI proxy, by Smart Fill and by the Smart Source titles.
// Only encoded.
struct SmartChatMessage {
    QString role; // "system" or "user"
    QString content;

    bool operator==(const SmartChatMessage&) const = default;
};

// Always the one-key object {"type":"json_object"}: the proxy is never sent a schema.
struct SmartChatResponseFormat {
    QString type = QStringLiteral("json_object");

    bool operator==(const SmartChatResponseFormat&) const = default;
};

struct SmartChatRequest {
    QString model;
    std::optional<double> temperature; // left out of the JSON when absent
    QList<SmartChatMessage> messages;
    SmartChatResponseFormat responseFormat; // JSON key "response_format"

    bool operator==(const SmartChatRequest&) const = default;
};

// Compact JSON, keys in alphabetical order.
QByteArray encodedJson(const SmartChatRequest& request);
