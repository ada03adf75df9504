#pragma once

#include <QDateTime>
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
