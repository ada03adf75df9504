/*
 * Checks which address the bridge's install page has and which browser opens it. The address comes
 * from a user setting when that holds a usable web address, otherwise from the built-in one;
 * opening is seen through the fake workspace and its recorder.
 */
#include "smartfill/bridge/GoogleSheetsBridgeInstaller.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

class GoogleSheetsBridgeInstallerTest : public ::testing::Test {
protected:
    testsupport::ScopedConfigDir config;
    testsupport::FakeEnvironment environment;
};

} // namespace

TEST_F(GoogleSheetsBridgeInstallerTest, OpensInChromeWhenInstalledElseInTheDefaultBrowser)
{
    const QString page = GoogleSheetsBridgeInstaller::chromeWebStoreURL().toString();
    GoogleSheetsBridgeInstaller::openInstallPage();
    // Chrome is registered only after the first call, so the recorder holds one opening of each
    // kind, in that order.
    environment.fakes.workspace->installedApplications.insert("com.google.Chrome", "/opt/google/chrome/chrome");
    GoogleSheetsBridgeInstaller::openInstallPage();
    EXPECT_EQ(environment.fakes.recorder->descriptions(),
              (QStringList{"open " + page, "open " + page + " with /opt/google/chrome/chrome"}));
}

TEST_F(GoogleSheetsBridgeInstallerTest, TakesTheStoreAddressFromTheSettingOnlyWhenItIsAWebAddress)
{
    const QString builtIn = QString::fromLatin1(GoogleSheetsBridgeInstaller::builtInStoreURL);
    const struct {
        QString setting;
        QString expected;
    } cases[] = {
        {"https://store.example/detail/abc", "https://store.example/detail/abc"},
        {"  http://store.example/x  ", "http://store.example/x"},
        {"javascript:alert(1)", builtIn},
        {"file:///etc/passwd", builtIn},
        {"store.example/detail", builtIn},
        {"https://", builtIn},
        {"", builtIn},
    };
    for (const auto& c : cases) {
        platform::UserDefaults::standard().set(GoogleSheetsBridgeInstaller::storeURLKey, c.setting);
        // Created anew for each case, so the count below covers one reading: one line when a
        // setting is turned down, none when it is taken.
        testsupport::LogCapture log;
        EXPECT_EQ(GoogleSheetsBridgeInstaller::readStoreURL().toString(), c.expected) << c.setting.toStdString();
        EXPECT_EQ(log.lines.size(), c.expected == builtIn ? 1 : 0) << c.setting.toStdString();
    }
    platform::UserDefaults::standard().remove(GoogleSheetsBridgeInstaller::storeURLKey);
    EXPECT_EQ(GoogleSheetsBridgeInstaller::readStoreURL().toString(), builtIn);
}
