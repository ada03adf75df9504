#include "panel/window/OutsideClick.h"

#include <gtest/gtest.h>

TEST(OutsideClick, OnlyAPressOnTheHostWindowOrWithoutAHostClosesThePanel)
{
    const QRect host(100, 100, 600, 400);
    const QPoint inHost(300, 300);
    const QPoint onDesktop(900, 700);
    auto press = [&](QPoint point) {
        OutsideClick::Press made;
        made.point = point;
        made.isPanelOpen = true;
        made.followsHostWindow = true;
        made.hostFrame = host;
        return made;
    };
    struct Case {
        int line;
        OutsideClick::Press press;
        bool closes;
    };
    Case cases[] = {
        {__LINE__, press(inHost), true},
        {__LINE__, press(onDesktop), false}, // the desktop or a third application
        {__LINE__, press(inHost), false},    // ... on the panel itself
        {__LINE__, press(inHost), false},    // ... on another window of the program
        {__LINE__, press(inHost), false},    // ... the host frame cannot be read
        {__LINE__, press(onDesktop), true},  // ... no host window followed
        {__LINE__, press(inHost), false},    // ... the preview
        {__LINE__, press(inHost), false},    // ... the panel is closed
    };
    cases[2].press.isInsidePanel = true;
    cases[3].press.isOnOwnWindow = true;
    cases[4].press.hostFrame.reset();
    cases[5].press.followsHostWindow = false;
    cases[5].press.hostFrame.reset();
    cases[6].press.mode = PopupMode::smartFillPreview;
    cases[7].press.isPanelOpen = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(OutsideClick::closesPanel(c.press), c.closes);
    }
}
