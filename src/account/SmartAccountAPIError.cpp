/*
 * Builds the exceptions of the account calls through named factories, which are the way in because
 * the constructor is private. Each factory fixes the kind and passes on the status or text that
 * kind has, and the constructor turns them into the description handed to the base class.
 */
#include "account/SmartAccountAPIError.h"

// The base is initialised before the members, so describe() reads the message before it is moved
// into message_.
SmartAccountAPIError::SmartAccountAPIError(Kind kind, int status, QString message)
    : DescribedError(describe(kind, status, message))
    , kind_(kind)
    , status_(status)
    , message_(std::move(message))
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

QString SmartAccountAPIError::describe(Kind kind, int status, const QString& message)
{
    switch (kind) {
    case Kind::networkError:
        return QStringLiteral("Network Error: ") + message;
    case Kind::serverError:
        // Status 503 with the message "Busy" reads "Server error (503): Busy".
        return QStringLiteral("Server error (") + QString::number(status) + QStringLiteral("): ") + message;
    case Kind::otpFailed:
        return message;
    case Kind::invalidURL:
        return QStringLiteral("Invalid API URL.");
    case Kind::invalidResponse:
        return QStringLiteral("Invalid server response.");
    }
    // Reached only by a value outside the enumerators.
    return {};
}
