/*
 * Looks up digits by hardware keycode.
 */
#include "platform/fake/FakeKeyMap.h"

namespace platform::fake {

FakeKeyMap::FakeKeyMap()
{
    // Digit 1 gets keycode 9 + 1 = 10 and digit 9 gets 18; 0 has no entry.
    for (int digitKey = 1; digitKey <= 9; ++digitKey)
        digits.insert(quint32(9 + digitKey), digitKey);
}

std::optional<int> FakeKeyMap::digit(quint32 hardwareKeyCode)
{
    const auto it = digits.constFind(hardwareKeyCode);
    return it == digits.constEnd() ? std::nullopt : std::optional(it.value());
}

} // namespace platform::fake
