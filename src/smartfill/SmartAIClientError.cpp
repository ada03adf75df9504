/*
 * Builds the exceptions for failed AI proxy calls. Each factory fixes the kind and passes on the
 * details that kind has, and the private constructor has describe() turn them into the text given
 * to the base class. The kind and details stay readable separately, so a handler need not parse
 * the text.
 */
#include "smartfill/SmartAIClientError.h"

// The base class is initialised first, so describe() reads message before it is moved into
// message_.
SmartAIClientError::SmartAIClientError(Kind kind, int status, QString message, std::optional<QString> upgradeURL)
    : DescribedError(describe(kind, status, message))
    , kind_(kind)
    , status_(status)
    , message_(std::move(message))
    , upgradeURL_(std::move(upgradeURL))
{
}

SmartAIClientError SmartAIClientError::authRequired(int status, const QString& message)
{
    return SmartAIClientError(Kind::authRequired, status, message);
}

SmartAIClientError SmartAIClientError::subscriptionRequired(int status, const QString& message,
                                                            std::optional<QString> upgradeURL)
{
    return SmartAIClientError(Kind::subscriptionRequired, status, message, std::move(upgradeURL));
}

SmartAIClientError SmartAIClientError::proxyStatus(int status, const QString& body)
{
    // The response body serves as the message, so it appears in full in the description: status
    // 502 with body "down" gives "Smart Fill proxy failed with status 502. down".
    return SmartAIClientError(Kind::proxyStatus, status, body);
}

SmartAIClientError SmartAIClientError::invalidHTTPResponse()
{
    return SmartAIClientError(Kind::invalidHTTPResponse);
}

SmartAIClientError SmartAIClientError::missingMessageContent()
{
    return SmartAIClientError(Kind::missingMessageContent);
}

SmartAIClientError SmartAIClientError::invalidMessageEncoding()
{
    return SmartAIClientError(Kind::invalidMessageEncoding);
}

// Static because it runs before any member of the object exists.
QString SmartAIClientError::describe(Kind kind, int status, const QString& message)
{
    const QString statusText = QString::number(status);
    switch (kind) {
    case Kind::authRequired:
        return QStringLiteral("Smart Fill authorization required. Status ") + statusText + QStringLiteral(". ") + message;
    case Kind::subscriptionRequired:
        return QStringLiteral("Smart Fill subscription required. Status ") + statusText + QStringLiteral(". ") + message;
    case Kind::proxyStatus:
        return QStringLiteral("Smart Fill proxy failed with status ") + statusText + QStringLiteral(". ") + message;
    case Kind::invalidHTTPResponse:
        return QStringLiteral("Invalid response from Smart Fill proxy.");
    case Kind::missingMessageContent:
        return QStringLiteral("Smart Fill proxy response did not include message content.");
    case Kind::invalidMessageEncoding:
        return QStringLiteral("Smart Fill proxy message content was not valid UTF-8.");
    }
    // Reached only by a value outside the enumeration. A new kind needs its own case above, or its
    // description is empty.
    return {};
}
