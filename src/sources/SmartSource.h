#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>
#include <optional>

// The kind of a Smart Source; the raw values are stored.
enum class SmartSourceType { text, url, page, unknown };
QString rawValue(SmartSourceType type);
std::optional<SmartSourceType> smartSourceTypeFromRawValue(const QString& raw);

// One captured piece of material that Smart Fill reads.
struct SmartSource {
    QUuid id;
    SmartSourceType type = SmartSourceType::text;
    QString title;
    QString preview;
    QString rawText;
    std::optional<QString> sourceURL;
    QDateTime createdAt;

    bool operator==(const SmartSource&) const = default;
};

// The stored form: one object with a key per field; "sourceURL" is left out when there is none and may
// be missing or null when read; "type" must be one of the four raw values. A failed decode gives none
// and, when asked, the reason.
QJsonObject toJson(const SmartSource& source);
std::optional<SmartSource> smartSourceFromJson(const QJsonValue& json, QString* error = nullptr);
