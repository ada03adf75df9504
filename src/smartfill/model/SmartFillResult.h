#pragma once

#include "smartfill/model/PreviewItem.h"
#include "smartfill/model/SmartFillMode.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QUuid>
#include <optional>

// The answer to one SmartFillRequest: its proposed values, in the order of the expected labels.
struct SmartFillResult {
    QUuid requestID;
    SmartFillMode mode = SmartFillMode::cell;
    QList<PreviewItem> items;
    QDateTime createdAt;

    bool operator==(const SmartFillResult&) const = default;
};

QJsonObject toJson(const SmartFillResult& result);
std::optional<SmartFillResult> smartFillResultFromJson(const QJsonValue& json, QString* error = nullptr);
