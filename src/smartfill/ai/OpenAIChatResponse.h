#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The chat-completions reply of the AI proxy. Only decoded; keys not listed are ignored, every listed
// key is required.
struct OpenAIMessage {
    QString content;

    bool operator==(const OpenAIMessage&) const = default;
};

struct OpenAIChoice {
    OpenAIMessage message;

    bool operator==(const OpenAIChoice&) const = default;
};

struct OpenAIChatResponse {
    QList<OpenAIChoice> choices;

    bool operator==(const OpenAIChatResponse&) const = default;
};

// Throws OpenAIDecodingError when the data is not such a reply.
OpenAIChatResponse decodeOpenAIChatResponse(const QByteArray& data);
