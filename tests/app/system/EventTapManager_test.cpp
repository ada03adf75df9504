/*
 * Checks how EventTapManager installs and removes the input tap, and how AppDelegate's handler
 * decides which events get through it. Starting without the accessibility permission leaves a
 * timer that checks again until the permission is there. The Escape grab depends on two
 * conditions, a watch request and an installed tap, which may come in either order. The later
 * tests deliver events through the fake tap into the delegate, where an empty result means the
 * event was swallowed.
 */
#include "app/system/EventTapManager.h"

#include "app/AppDelegate.h"
#include "app/snippets/SnippetWindowController.h"
#include "snip/SnipManager.h"
#include "support/TestEnvironment.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using platform::InputEvent;
using testsupport::FakeEnvironment;

namespace {

InputEvent keyDown(quint16 keyCode)
{
    InputEvent event;
    event.type = InputEvent::Type::keyDown;
    event.keyCode = keyCode;
    return event;
}

// Returning the event unchanged lets it continue; the tests that use this callback look only at
// the life of the tap.
std::optional<InputEvent> passThrough(const InputEvent& event)
{
    return event;
}

TEST(EventTapManagerTest, WaitsForThePermissionThenInstallsOneTapUntilStopped)
{
    // Declared before the tap so that it is destroyed after it, and the fakes outlive the manager
    // that uses them.
    FakeEnvironment environment;
    auto& fakes = environment.fakes;
    EventTapManager tap;

    tap.start(passThrough);
    EXPECT_FALSE(tap.isRunning);
    EXPECT_TRUE(tap.timer) << "waiting for the permission";
    tap.start(passThrough);
    // Long enough for several re-checks while the permission is still refused. None of them may
    // prompt, so the prompt count stays at two, one for each start so far.
    fakes.time->advance(3000ms);
    EXPECT_EQ(fakes.time->pendingCount(), 1) << "a second start keeps one re-check";
    EXPECT_EQ(fakes.recorder->descriptions().count("accessibility prompt"), 2)
        << "each start asks with the prompt, the re-checks never do";

    fakes.permissions->accessibility = true;
    // The re-check within this second finds the permission, installs the tap and ends the waiting,
    // so no timer is left pending.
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
    fakes.permissions->accessibility = true;
    fakes.eventTap->refuseInstall = true;
    EventTapManager tap;

    tap.start(passThrough);
    EXPECT_FALSE(tap.isRunning);
    // A refused install is not retried by a timer, unlike a missing permission. Only another call
    // to start tries again.
    EXPECT_FALSE(tap.timer);

    fakes.eventTap->refuseInstall = false;
    tap.start(passThrough);
    EXPECT_TRUE(tap.isRunning);
}

TEST(EventTapManagerTest, EscapeIsGrabbedOnlyWhileASnipWantsItAndTheTapIsIn)
{
    FakeEnvironment environment;
    auto& fakes = environment.fakes;
    fakes.permissions->accessibility = true;
    EventTapManager tap;

    // The request is remembered although nothing can be grabbed yet, and start applies it once the
    // tap is installed.
    tap.setEscapeWatched(true); // a snip started before the tap was in
    EXPECT_FALSE(fakes.eventTap->escapeGrabbed);
    tap.start(passThrough);
    EXPECT_TRUE(fakes.eventTap->escapeGrabbed);
    tap.setEscapeWatched(false);
    EXPECT_FALSE(fakes.eventTap->escapeGrabbed);
    tap.setEscapeWatched(true);
    // Escape is still watched here, so stop has to release the grab itself. The expected list
    // shows the order: the release comes before the tap is removed.
    tap.stop();
    EXPECT_EQ(fakes.recorder->descriptions(),
              QStringList({"accessibility prompt", "tap install", "escape grab", "escape release", "escape grab",
                           "escape release", "tap remove"}));
}

TEST(EventTapManagerTest, EscapeWhileSnippingCancelsTheSnipAndIsSwallowed)
{
    FakeEnvironment environment;
    auto& fakes = environment.fakes;
    fakes.permissions->accessibility = true;
    AppDelegate delegate;
    // The callback refers to the local delegate, so no event may be delivered once the delegate is
    // gone.
    delegate.eventTapManager->start([&delegate](const InputEvent& event) { return delegate.handleEvent(event); });
    SnipManager& snips = SnipManager::shared();

    struct Case {
        const char* name;
        InputEvent event;
        bool snipping;
        bool swallowed;
    };
    InputEvent click;
    click.type = InputEvent::Type::mouseDown;
    InputEvent escapeUp = keyDown(53);
    escapeUp.type = InputEvent::Type::keyUp;
    // Only the press of key code 53 during a snip is swallowed. Each other row changes one
    // condition: no snip, another key, the release instead of the press, or a mouse click.
    const Case cases[] = {
        {"Escape while snipping", keyDown(53), true, true},
        {"Escape without a snip", keyDown(53), false, false},
        {"another key while snipping", keyDown(12), true, false},
        {"Escape released while snipping", escapeUp, true, false},
        {"a click while snipping", click, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew for each row, since a swallowed Escape cancels the snip and would otherwise
        // affect the rows after it.
        snips.isSnipping = c.snipping;
        const std::optional<InputEvent> passed = fakes.eventTap->deliver(c.event);
        EXPECT_EQ(!passed.has_value(), c.swallowed);
        if (passed)
            EXPECT_EQ(*passed, c.event) << "passed on unchanged";
    }
    snips.isSnipping = false;
}

TEST(EventTapManagerTest, WhileTheSnippetEditorIsTheKeyWindowEscapePassesAndTheSnipGoesOn)
{
    FakeEnvironment environment;
    auto& fakes = environment.fakes;
    fakes.permissions->accessibility = true;
    AppDelegate delegate;
    delegate.eventTapManager->start([&delegate](const InputEvent& event) { return delegate.handleEvent(event); });
    delegate.showSnippetWindow(std::nullopt, std::nullopt, QString());
    QWidget* editor = delegate.snippetWindowController->window();
    editor->activateWindow();
    // The handler's answer depends on which window is active, and activation is not immediate, so
    // the test waits for it before delivering Escape.
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
    SnipManager::shared().isSnipping = true;

    EXPECT_EQ(fakes.eventTap->deliver(keyDown(53)), keyDown(53));
    EXPECT_TRUE(SnipManager::shared().isSnipping);
    // Cleared by hand because Escape did not end the snip, and the manager is shared.
    SnipManager::shared().isSnipping = false;
}

} // namespace
