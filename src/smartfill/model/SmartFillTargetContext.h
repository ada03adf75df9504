#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>

// Where a Smart Fill lands, taken once from the sheet context the browser extension posted.
struct SmartFillTargetContext {
    std::optional<QString> appName;
    std::optional<QString> activeCell;
    std::optional<int> activeRow;
    std::optional<int> activeColumn;
    std::optional<QString> fieldName;
    QStringList neighboringHeaders;

    bool operator==(const SmartFillTargetContext&) const = default;
};

QJsonObject toJson(const SmartFillTargetContext& context);
std::optional<SmartFillTargetContext> smartFillTargetContextFromJson(const QJsonValue& json,
                                                                     QString* error = nullptr);
