#pragma once

#include "common/DescribedError.h"

#include <QString>

// The one error of the account service client, thrown as an exception that carries its user-facing
// description.
class SmartAccountAPIError : public DescribedError {
public:
    enum class Kind { networkError, serverError, otpFailed, invalidURL, invalidResponse };

    // A transport failure or an answer that could not be decoded; `underlying` is that failure's text.
    static SmartAccountAPIError networkError(const QString& underlying);
    static SmartAccountAPIError serverError(int status, const QString& message);
    // A refused sign-in code, with the service's message.
    static SmartAccountAPIError otpFailed(const QString& message);
    static SmartAccountAPIError invalidURL();
    static SmartAccountAPIError invalidResponse();

    Kind kind() const { return kind_; }
    // The HTTP status of serverError; 0 otherwise.
    int status() const { return status_; }
    // The underlying failure's text (networkError) or the message (serverError, otpFailed).
    const QString& message() const { return message_; }

private:
    SmartAccountAPIError(Kind kind, int status = 0, QString message = {});
    static QString describe(Kind kind, int status, const QString& message);

    Kind kind_;
    int status_;
    QString message_;
};
