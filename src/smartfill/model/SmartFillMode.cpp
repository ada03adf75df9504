/*
 * Maps each fill mode to its raw text and back through one compile-time table, which hashing goes
 * through too.
 */
#include "smartfill/model/SmartFillMode.h"

#include "common/EnumTable.h"

#include <QHashFunctions>

namespace {

constexpr auto modeNames = enumTable<SmartFillMode>({
    {SmartFillMode::cell, "cell"},
    {SmartFillMode::column, "column"},
    {SmartFillMode::row, "row"},
});
// Names the last enumerator, so a mode added after it must move this bound.
static_assert(modeNames.listsEachValueOnceUpTo(SmartFillMode::row));

} // namespace

QString rawValue(SmartFillMode mode)
{
    return modeNames.text(mode);
}

std::optional<SmartFillMode> smartFillModeFromRawValue(const QString& raw)
{
    return modeNames.value(raw);
}

size_t qHash(SmartFillMode mode, size_t seed) noexcept
{
    // The QString argument selects Qt's overload, so this does not call itself.
    return qHash(rawValue(mode), seed);
}
