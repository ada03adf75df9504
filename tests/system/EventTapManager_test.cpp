/*
 * Drives the tap manager against the fake platform, with a clock the tests advance by hand.
 * Without desktop access, start leaves a timer that keeps re-checking; with access it asks the
 * platform for the tap at once. The fake tap's state and the recorder's ordered list show what
 * reached the platform.
 */
#include "system/EventTapManager.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using platform::InputEvent;
using testsupport::FakeEnvironment;

namespace {

std::optional<InputEvent> passThrough(const InputEvent& event)
{
    return event;
}

TEST(EventTapManagerTest, WaitsForThePermissionThenInstallsOneTapUntilStopped)
{
    FakeEnvironment environment;
    auto& fakes = environment.fakes;
    EventTapManager tap;

    tap.start(passThrough);
    EXPECT_FALSE(tap.isRunning);
    EXPECT_TRUE(tap.timer) << "waiting for the permission";
    tap.start(passThrough);
    fakes.time->advance(3000ms);
    EXPECT_EQ(fakes.time->pendingCount(), 1) << "a second start keeps one re-check";
    EXPECT_EQ(fakes.recorder->descriptions().count("desktop access prompt"), 2)
        << "each start asks with the prompt, the re-checks never do";

    fakes.permissions->desktopAccess = true;
    // The tap goes in from the re-check alone: start is not called again after the grant, and the
    // finished re-check leaves nothing pending on the clock.
    fakes.time->advance(1000ms);
    EXPECT_TRUE(tap.isRunning);
    EXPECT_FALSE(tap.timer);
    EXPECT_EQ(fakes.time->pendingCount(), 0);

    tap.start(passThrough);
    EXPECT_EQ(fakes.eventTap->installCount, 1) << "start does nothing while running";

    tap.stop();
    EXPECT_FALSE(tap.isRunning);
    EXPECT_FALSE(fakes.eventTap->isInstalled());
    EXPECT_TRUE(tap.onEventReceived) << "the callback stays until the next start replaces it";
}

TEST(EventTapManagerTest, ARefusedTapStaysIdleAndTheNextStartTriesAgain)
{
    FakeEnvironment environment;
    auto& fakes = environment.fakes;
    fakes.permissions->desktopAccess = true;
    fakes.eventTap->refuseInstall = true;
    EventTapManager tap;

    tap.start(passThrough);
    EXPECT_FALSE(tap.isRunning);
    // The timer waits for the permission, not for a tap the platform refused, so only another
    // start can bring the tap in.
    EXPECT_FALSE(tap.timer);

    fakes.eventTap->refuseInstall = false;
    tap.start(passThrough);
    EXPECT_TRUE(tap.isRunning);
}

TEST(EventTapManagerTest, EscapeIsGrabbedOnlyWhileASnipWantsItAndTheTapIsIn)
{
    FakeEnvironment environment;
    auto& fakes = environment.fakes;
    fakes.permissions->desktopAccess = true;
    EventTapManager tap;

    tap.setEscapeWatched(true); // a snip started before the tap was in
    EXPECT_FALSE(fakes.eventTap->escapeGrabbed);
    tap.start(passThrough);
    EXPECT_TRUE(fakes.eventTap->escapeGrabbed);
    tap.setEscapeWatched(false);
    EXPECT_FALSE(fakes.eventTap->escapeGrabbed);
    tap.setEscapeWatched(true);
    tap.stop();
    // The first watch request adds no entry because the tap was not in yet; it is remembered, and
    // the grab follows the install. Stop gives up Escape before it removes the tap.
    EXPECT_EQ(fakes.recorder->descriptions(),
              QStringList({"desktop access prompt", "tap install", "escape grab", "escape release", "escape grab",
                           "escape release", "tap remove"}));
}

} // namespace
