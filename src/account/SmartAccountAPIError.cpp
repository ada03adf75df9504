#include "account/SmartAccountAPIError.h"

SmartAccountAPIError::SmartAccountAPIError(Kind kind, int status, QString message)
    : kind_(kind)
    , status_(status)
    , message_(std::move(message))
    , what_(description().toStdString())
{
}

SmartAccountAPIError SmartAccountAPIError::networkError(const QString& underlying)
{
    return SmartAccountAPIError(Kind::networkError, 0, underlying);
}

SmartAccountAPIError SmartAccountAPIError::serverError(int status, const QString& message)
{
    return SmartAccountAPIError(Kind::serverError, status, message);
}

SmartAccountAPIError SmartAccountAPIError::otpFailed(const QString& message)
{
    return SmartAccountAPIError(Kind::otpFailed, 0, message);
}

SmartAccountAPIError SmartAccountAPIError::invalidURL()
{
    return SmartAccountAPIError(Kind::invalidURL);
}

SmartAccountAPIError SmartAccountAPIError::invalidResponse()
{
    return SmartAccountAPIError(Kind::invalidResponse);
}

QString SmartAccountAPIError::description() const
{
    switch (kind_) {
    case Kind::networkError:
        return QStringLiteral("Network Error: ") + message_;
    case Kind::serverError:
        return QStringLiteral("Server error (") + QString::number(status_) + QStringLiteral("): ") + message_;
    case Kind::otpFailed:
        return message_;
    case Kind::invalidURL:
        return QStringLiteral("Invalid API URL.");
    case Kind::invalidResponse:
        return QStringLiteral("Invalid server response.");
    }
    return {};
}
