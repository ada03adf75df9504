#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Where a fill lands, taken once from the sheet context that the browser extension posted.
struct SmartFillTargetContext {
    std::optional<QString> appName;
    std::optional<QString> activeCell;
    std::optional<int> activeRow;
    std::optional<int> activeColumn;
    std::optional<QString> fieldName;
    QStringList neighboringHeaders;

    bool operator==(const SmartFillTargetContext&) const = default;
};
