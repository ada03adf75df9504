#include "smartfill/model/SmartFillMode.h"

#include <QHashFunctions>

QString rawValue(SmartFillMode mode)
{
    switch (mode) {
    case SmartFillMode::cell:
        return QStringLiteral("cell");
    case SmartFillMode::column:
        return QStringLiteral("column");
    case SmartFillMode::row:
        return QStringLiteral("row");
    }
    return {};
}

std::optional<SmartFillMode> smartFillModeFromRawValue(const QString& raw)
{
    for (SmartFillMode mode : {SmartFillMode::cell, SmartFillMode::column, SmartFillMode::row}) {
        if (rawValue(mode) == raw)
            return mode;
    }
    return std::nullopt;
}

size_t qHash(SmartFillMode mode, size_t seed) noexcept
{
    return qHash(rawValue(mode), seed);
}
