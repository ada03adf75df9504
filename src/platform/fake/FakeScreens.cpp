/*
 * Sets up the default screen with the mouse at its centre, and finds the main screen by its index.
 */
#include "platform/fake/FakeScreens.h"

namespace platform::fake {

FakeScreens::FakeScreens()
{
    list.append({nullptr, QStringLiteral("fake-0"), QRect(0, 0, 1280, 800), QRect(0, 24, 1280, 776)});
    mouse = QPoint(640, 400);
}

std::optional<ScreenInfo> FakeScreens::mainScreen()
{
    // An index outside `list` counts as no main screen.
    if (!mainIndex || *mainIndex < 0 || *mainIndex >= list.size())
        return std::nullopt;
    return list.at(*mainIndex);
}

} // namespace platform::fake
