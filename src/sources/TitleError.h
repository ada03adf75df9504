#pragma once

#include "common/DescribedError.h"

#include <QString>

// Why an AI title was not made; only ever logged.
class TitleError : public DescribedError {
public:
    enum class Kind { proxyStatus, authUnavailable, invalidHTTPResponse, missingContent, emptyTitle };

    static TitleError proxyStatus(int status, const QString& body);
    static TitleError authUnavailable();
    static TitleError invalidHTTPResponse();
    static TitleError missingContent();
    static TitleError emptyTitle();

    Kind kind() const { return kind_; }
    // The HTTP status and body of proxyStatus; 0 and empty otherwise.
    int status() const { return status_; }
    QString body() const { return body_; }

    // The case and its values, as the log shows them: "authUnavailable", "proxyStatus(402, \"...\")".
    QString caseText() const;

private:
    explicit TitleError(Kind kind, int status = 0, QString body = {});
    static QString describe(Kind kind, int status, const QString& body);

    Kind kind_;
    int status_;
    QString body_;
};
