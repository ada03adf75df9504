#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>
#include <optional>

// One proposed value for one field of the sheet. `id` stays the same while the value arrives and is
// edited; the source and offsets stay empty while the row waits for its value.
struct PreviewItem {
    QUuid id;
    QString label;
    QString value;
    bool isEnabled = false;
    std::optional<QUuid> sourceID;
    std::optional<int> rowOffset;
    std::optional<int> columnOffset;

    bool operator==(const PreviewItem&) const = default;
};

// One key per field; an empty optional field is left out when writing and may be missing or null when
// read, every other key is required.
QJsonObject toJson(const PreviewItem& item);
std::optional<PreviewItem> previewItemFromJson(const QJsonValue& json, QString* error = nullptr);
