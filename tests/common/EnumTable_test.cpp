/*
 * Checks a constant table that maps enum values to texts and back, partly at compile time, where a
 * failed static_assert stops the build.
 */
#include "common/EnumTable.h"

#include <gtest/gtest.h>

namespace {

enum class Colour { red, green, blue };

constexpr auto colourNames = enumTable<Colour>({
    {Colour::red, "red"},
    {Colour::green, "green"},
    {Colour::blue, "blue"},
});

// The check beside a table fails for a value left out, one listed twice, or a row too many.
static_assert(colourNames.listsEachValueOnceUpTo(Colour::blue));
static_assert(!colourNames.listsEachValueOnceUpTo(Colour::green));
static_assert(!enumTable<Colour>({{Colour::red, "red"}, {Colour::blue, "blue"}}).listsEachValueOnceUpTo(Colour::blue));
// Three rows for three values, so counting rows would not be enough: red appears twice and green
// is missing.
static_assert(!enumTable<Colour>({{Colour::red, "red"}, {Colour::red, "again"}, {Colour::blue, "blue"}})
                   .listsEachValueOnceUpTo(Colour::blue));

TEST(EnumTable, EachValueReadsBackFromItsText)
{
    for (Colour colour : {Colour::red, Colour::green, Colour::blue})
        EXPECT_EQ(colourNames.value(colourNames.text(colour)), colour);
    EXPECT_EQ(colourNames.text(Colour::green), "green");
}

// Reading a text back neither trims, ignores case nor accepts a prefix, and an unknown text gives
// nullopt rather than a default value.
TEST(EnumTable, OnlyTheExactTextNamesAValue)
{
    for (const char* text : {"Red", "red ", " red", "", "r", "purple"})
        EXPECT_EQ(colourNames.value(QString::fromLatin1(text)), std::nullopt) << text;
}

TEST(EnumTable, AValueTheTableDoesNotListHasNoText)
{
    constexpr auto partial = enumTable<Colour>({{Colour::red, "red"}});
    EXPECT_EQ(partial.text(Colour::blue), QString());
}

} // namespace
