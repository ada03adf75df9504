/*
 * Covers the choice of the capture program: `maim` with two arguments, or the one an environment
 * variable names, run without arguments.
 */
#include "platform/capture/ToolRegionCapture.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using platform::ToolRegionCapture;

namespace {

TEST(ToolRegionCaptureTest, TheDesktopToolOrTheOneTheEnvironmentNames)
{
    testsupport::ScopedEnv env;
    // A value set on the machine running the tests would otherwise change the first case.
    env.unset("VENDRIGAL_CAPTURE_TOOL");
    const auto standard = ToolRegionCapture::fromEnvironment();
    EXPECT_EQ(standard->program(), "maim");
    EXPECT_EQ(standard->arguments(), QStringList({"--select", "--hidecursor"}));

    env.set("VENDRIGAL_CAPTURE_TOOL", "/opt/tools/my capture; rm -rf ~");
    const auto named = ToolRegionCapture::fromEnvironment();
    EXPECT_EQ(named->program(), "/opt/tools/my capture; rm -rf ~") << "one program name, never a shell line";
    EXPECT_TRUE(named->arguments().isEmpty());

    // Set but empty counts as not set.
    env.set("VENDRIGAL_CAPTURE_TOOL", "");
    EXPECT_EQ(ToolRegionCapture::fromEnvironment()->program(), "maim");
}

} // namespace
