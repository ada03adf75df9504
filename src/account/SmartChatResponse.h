#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The chat-completions reply of the AI proxy. Only decoded; keys not listed are ignored, every listed
// key is required.
struct SmartChatReplyMessage {
    QString content;

    bool operator==(const SmartChatReplyMessage&) const = default;
};

struct SmartChatChoice {
    SmartChatReplyMessage message;

    bool operator==(const SmartChatChoice&) const = default;
};

struct SmartChatResponse {
    QList<SmartChatChoice> choices;

    bool operator==(const SmartChatResponse&) const = default;
};

// Throws SmartServiceDecodingError when the data is not such a reply.
SmartChatResponse decodeSmartChatResponse(const QByteArray& data);
