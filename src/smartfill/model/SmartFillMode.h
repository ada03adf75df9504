#pragma once

#include <QString>
#include <optional>

// The extent of one Smart Fill. The raw values are sent, logged and written in JSON.
enum class SmartFillMode { cell, column, row };
QString rawValue(SmartFillMode mode);
// Exactly "cell", "column" or "row" (case-sensitive); none for any other text.
std::optional<SmartFillMode> smartFillModeFromRawValue(const QString& raw);
// Hashes the raw value text.
size_t qHash(SmartFillMode mode, size_t seed = 0) noexcept;
