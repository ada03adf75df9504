#include "sources/TitleError.h"

TitleError::TitleError(Kind kind, int status, QString body)
    : kind_(kind)
    , status_(status)
    , body_(std::move(body))
    , what_(description().toStdString())
{
}

TitleError TitleError::proxyStatus(int status, const QString& body)
{
    return TitleError(Kind::proxyStatus, status, body);
}

TitleError TitleError::authUnavailable()
{
    return TitleError(Kind::authUnavailable);
}

TitleError TitleError::invalidHTTPResponse()
{
    return TitleError(Kind::invalidHTTPResponse);
}

TitleError TitleError::missingContent()
{
    return TitleError(Kind::missingContent);
}

TitleError TitleError::emptyTitle()
{
    return TitleError(Kind::emptyTitle);
}

QString TitleError::description() const
{
    switch (kind_) {
    case Kind::proxyStatus:
        return QStringLiteral("Title generation proxy failed: %1 %2").arg(QString::number(status_), body_);
    case Kind::authUnavailable:
        return QStringLiteral("No Smart auth token available for title generation.");
    case Kind::invalidHTTPResponse:
        return QStringLiteral("Invalid title generation response.");
    case Kind::missingContent:
        return QStringLiteral("Title generation response had no content.");
    case Kind::emptyTitle:
        return QStringLiteral("Title generation returned an empty title.");
    }
    return {};
}

QString TitleError::caseText() const
{
    switch (kind_) {
    case Kind::proxyStatus:
        return QStringLiteral("proxyStatus(%1, \"%2\")").arg(QString::number(status_), body_);
    case Kind::authUnavailable:
        return QStringLiteral("authUnavailable");
    case Kind::invalidHTTPResponse:
        return QStringLiteral("invalidHTTPResponse");
    case Kind::missingContent:
        return QStringLiteral("missingContent");
    case Kind::emptyTitle:
        return QStringLiteral("emptyTitle");
    }
    return {};
}
