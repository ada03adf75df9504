#pragma once

#include "common/DescribedError.h"

#include <QString>
#include <optional>

// The errors of the AI proxy client, thrown as exceptions that carry their user-facing description.
class SmartAIClientError : public DescribedError {
public:
    enum class Kind {
        authRequired,
        subscriptionRequired,
        proxyStatus,
        invalidHTTPResponse,
        missingMessageContent,
        invalidMessageEncoding,
    };

    static SmartAIClientError authRequired(int status, const QString& message);
    static SmartAIClientError subscriptionRequired(int status, const QString& message,
                                                   std::optional<QString> upgradeURL);
    static SmartAIClientError proxyStatus(int status, const QString& body);
    static SmartAIClientError invalidHTTPResponse();
    static SmartAIClientError missingMessageContent();
    static SmartAIClientError invalidMessageEncoding();

    Kind kind() const { return kind_; }
    // The HTTP status of authRequired, subscriptionRequired and proxyStatus; 0 otherwise.
    int status() const { return status_; }
    // The message text (the body for proxyStatus).
    QString message() const { return message_; }
    // The upgrade address of subscriptionRequired, as the server sent it.
    std::optional<QString> upgradeURL() const { return upgradeURL_; }

private:
    SmartAIClientError(Kind kind, int status = 0, QString message = {}, std::optional<QString> upgradeURL = {});
    static QString describe(Kind kind, int status, const QString& message);

    Kind kind_;
    int status_;
    QString message_;
    std::optional<QString> upgradeURL_;
};
