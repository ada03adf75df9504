/*
 * Checks how FeedbackWindow adapts to its surroundings: its shape with and without a compositor,
 * and its position when there is no screen. Each test changes the fake desktop or screen list
 * before it constructs the window.
 */
#include "hud/FeedbackWindow.h"

#include "hud/QueueFeedbackView.h"
#include "system/PermissionManager.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using testsupport::FakeEnvironment;

namespace {

TEST(FeedbackWindowTest, WithoutACompositorTheWindowIsCutToTheCard)
{
    FakeEnvironment environment;
    PermissionManager permissions;
    for (const bool compositor : {true, false}) {
        SCOPED_TRACE(compositor ? "compositor" : "no compositor");
        environment.fakes.desktop->compositor = compositor;
        FeedbackWindow window(permissions, QStringLiteral("Google Sheets is not connected"),
                              std::nullopt, FeedbackStyle::smart, nullptr, QStringLiteral("Connect Google Sheets"),
                              nullptr);
        EXPECT_EQ(window.testAttribute(Qt::WA_TranslucentBackground), compositor);
        // In Qt an empty mask means that the window is not cut at all, so this expects a mask
        // exactly when there is no compositor.
        EXPECT_EQ(window.mask().isEmpty(), compositor);
        if (compositor)
            continue;
        const QRect card = window.view()->cardRect().toRect();
        EXPECT_TRUE(window.mask().contains(card.center()));
        EXPECT_FALSE(window.mask().contains(card.topLeft())) << "rounded corner";
        EXPECT_FALSE(window.mask().contains(QPoint(5, 5))) << "the shadow's margin";

        // The mask follows the card when the window narrows.
        window.updateContent(2, FeedbackStyle::queue, nullptr);
        EXPECT_EQ(window.size(), QSize(176, 176));
        // The card lies 18 pixels inside the window on each side: 176 - 2 * 18 = 140.
        EXPECT_EQ(window.mask().boundingRect(), QRect(18, 18, 140, 140));
    }
}

TEST(FeedbackWindowTest, WithNoScreenAtAllANewWindowStaysAtTheOrigin)
{
    FakeEnvironment environment;
    // Has to come before the window is made, because the position is checked straight after
    // construction.
    environment.fakes.screens->list.clear();
    PermissionManager permissions;
    FeedbackWindow window(permissions, std::nullopt, 1, FeedbackStyle::queue, nullptr, std::nullopt,
                          nullptr);
    EXPECT_EQ(window.pos(), QPoint(0, 0));
}

} // namespace
