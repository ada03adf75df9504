#pragma once

#include "support/E2EHarness.h"

#include <gtest/gtest.h>
#include <memory>

namespace e2e {

// A test of the real program on the session's display; skipped without a display. The program it
// starts in `app` is ended with the test.
class ProgramTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs an X display";
    }
    void TearDown() override
    {
        if (app)
            app->terminate();
    }

    std::unique_ptr<VendrigalProcess> app;
};

} // namespace e2e
