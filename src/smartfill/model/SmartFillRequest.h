#pragma once

#include "smartfill/model/SmartFillMode.h"
#include "smartfill/model/SmartFillTargetContext.h"
#include "sources/SmartSource.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QUuid>
#include <optional>

// One request for preview values. Every result and every late answer is compared with `id`.
struct SmartFillRequest {
    QUuid id;
    SmartFillMode mode = SmartFillMode::cell;
    std::optional<SmartSource> selectedSource;
    QList<SmartSource> sources;
    std::optional<SmartFillTargetContext> targetContext;
    QString commonFormatInstruction;
    // Field label to its format instruction.
    QMap<QString, QString> formatInstructions;
    QDateTime createdAt;

    bool operator==(const SmartFillRequest&) const = default;
};

QJsonObject toJson(const SmartFillRequest& request);
std::optional<SmartFillRequest> smartFillRequestFromJson(const QJsonValue& json, QString* error = nullptr);
