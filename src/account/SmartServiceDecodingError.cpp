#include "account/SmartServiceDecodingError.h"

#include <QJsonDocument>
#include <QJsonObject>

SmartServiceDecodingError::SmartServiceDecodingError(const QString& record, const QString& reason)
    : DescribedError(QStringLiteral("The reply could not be decoded as %1: %2").arg(record, reason))
{
}

QJsonValue SmartServiceDecodingError::parsedJson(const QByteArray& data, const QString& record)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw SmartServiceDecodingError(record, QStringLiteral("not JSON (") + parseError.errorString() + QChar(u')'));
    // Only objects are decoded here; anything else reads as a value that is not an object.
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue();
}
