#pragma once

#include <QLatin1String>
#include <QString>
#include <array>
#include <cstddef>
#include <optional>

// One value of an enumeration and the text it is written as.
template <typename Enum>
struct EnumName {
    Enum value;
    const char* text; // ASCII
};

// The texts of a string-valued enumeration, written once: both directions read the same rows. The
// reading is exact (letter case included); a text that names no value gives none.
template <typename Enum, std::size_t Count>
class EnumTable {
public:
    constexpr explicit EnumTable(const EnumName<Enum> (&rows)[Count])
    {
        for (std::size_t i = 0; i < Count; ++i)
            rows_[i] = rows[i];
    }

    // Empty for a value the table does not list.
    QString text(Enum value) const
    {
        for (const EnumName<Enum>& row : rows_) {
            if (row.value == value)
                return QString::fromLatin1(row.text);
        }
        return {};
    }

    std::optional<Enum> value(const QString& text) const
    {
        for (const EnumName<Enum>& row : rows_) {
            if (text == QLatin1String(row.text))
                return row.value;
        }
        return std::nullopt;
    }

    // Whether the rows list each value from the first (0) to `last` exactly once and nothing else: for a
    // static_assert beside the table, which then fails when a value is left out or listed twice.
    constexpr bool listsEachValueOnceUpTo(Enum last) const
    {
        if (static_cast<std::size_t>(last) + 1 != Count)
            return false;
        for (std::size_t i = 0; i < Count; ++i) {
            std::size_t found = 0;
            for (const EnumName<Enum>& row : rows_)
                found += static_cast<std::size_t>(row.value) == i ? 1 : 0;
            if (found != 1)
                return false;
        }
        return true;
    }

private:
    std::array<EnumName<Enum>, Count> rows_{};
};

// The table of the rows, with the enumeration named and the count taken from the list:
//   constexpr auto names = enumTable<Mode>({{Mode::cell, "cell"}, {Mode::row, "row"}});
template <typename Enum, std::size_t Count>
constexpr EnumTable<Enum, Count> enumTable(const EnumName<Enum> (&rows)[Count])
{
    return EnumTable<Enum, Count>(rows);
}
