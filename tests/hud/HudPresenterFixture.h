#pragma once

#include "hud/FeedbackWindow.h"
#include "hud/HudPresenter.h"
#include "system/PermissionManager.h"
#include "system/ScopedPermissions.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <optional>

// The HUD on the fake platform with the program operational; the fake screen is 1280 x 800 with a
// visible frame of (0, 24, 1280, 776).
class HudPresenterFixture : public ::testing::Test {
protected:
    // Operational, without desktop access; another flag setting for one test goes through `permissions`.
    void setOperational(bool operational) { permissions.set({false, operational, false}); }

    platform::fake::FakePlatform& fakes() { return environment.fakes; }
    // One turn of the main loop, where the HUD's changes happen.
    void settle() { fakes().time->advance(std::chrono::milliseconds(0)); }
    FeedbackWindow* window() const { return hud.window(); }
    bool visible() const { return window() && window()->isVisible(); }
    std::optional<QString> shownMessage() const { return visible() ? window()->state.message() : std::nullopt; }

    testsupport::FakeEnvironment environment;
    testsupport::LogCapture log;
    PermissionManager permissionManager;
    testsupport::ScopedPermissions permissions{permissionManager, {false, true, false}};
    HudPresenter hud{permissionManager};
};
