#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The chat-completions request body sent to the AI proxy. Only encoded.
struct OpenAIChatMessage {
    QString role; // "system" or "user"
    QString content;

    bool operator==(const OpenAIChatMessage&) const = default;
};

// Always the one-key object {"type":"json_object"}: the proxy is never sent a schema.
struct OpenAIResponseFormat {
    QString type = QStringLiteral("json_object");

    bool operator==(const OpenAIResponseFormat&) const = default;
};

struct OpenAIChatRequest {
    QString model;
    std::optional<double> temperature; // left out of the JSON when absent
    QList<OpenAIChatMessage> messages;
    OpenAIResponseFormat responseFormat; // JSON key "response_format"

    bool operator==(const OpenAIChatRequest&) const = default;
};

// Compact JSON, keys in alphabetical order.
QByteArray encodedJson(const OpenAIChatRequest& request);
