#pragma once

#include "app/AppDelegate.h"
#include "app/AppParts.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

// A delegate launched on the recording fakes with desktop access granted, so its hot keys and event tap
// are in; it shuts down at the end of the test.
class LaunchedDelegateTest : public ::testing::Test {
protected:
    LaunchedDelegateTest()
    {
        fakes().permissions->desktopAccess = true;
        delegate.launch();
        fakes().time->advance(std::chrono::milliseconds(0));
    }
    ~LaunchedDelegateTest() override
    {
        delegate.shutDown();
    }

    platform::fake::FakePlatform& fakes() { return environment.fakes; }

    testsupport::FakeEnvironment environment;
    testsupport::ScopedConfigDir config;
    testsupport::LogCapture log;
    AppDelegate delegate;
};
