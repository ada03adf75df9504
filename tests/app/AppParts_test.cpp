#include "app/AppParts.h"

#include "settings/SettingsWindowController.h"
#include "settings/signin/SmartAccountWindowController.h"
#include "snip/SnipManager.h"
#include "sources/SmartSourceManager.h"
#include "stores/HistoryManager.h"
#include "support/TestEnvironment.h"
#include "system/PermissionManager.h"
#include "system/ShortcutManager.h"
#include "system/UpdateManager.h"

#include <QPointer>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

class AppPartsTest : public ::testing::Test {
protected:
    testsupport::FakeEnvironment environment;
    testsupport::ScopedConfigDir config;
    testsupport::LogCapture log;
};

// Every part the root made goes with it: none is kept for the rest of the process.
TEST_F(AppPartsTest, DestroyingThePartsFreesEveryOneOfThem)
{
    auto parts = std::make_unique<AppParts>();
    parts->makeBridge();
    parts->makeAccountParts();
    const QList<QPointer<QObject>> made = {
        &parts->permissions(), &parts->history(),  &parts->sources(),       &parts->updates(),
        &parts->shortcuts(),   &parts->snips(),    &parts->accountWindow(), &parts->settingsWindow(),
    };

    parts.reset();

    for (qsizetype i = 0; i < made.size(); ++i)
        EXPECT_TRUE(made[i].isNull()) << "part " << i << " outlives the root";
}

// Two roots in one process share nothing: each has its own stores and monitor.
TEST_F(AppPartsTest, EachRootMakesItsOwnParts)
{
    AppParts first;
    AppParts second;
    EXPECT_NE(&first.permissions(), &second.permissions());
    EXPECT_NE(&first.history(), &second.history());
    EXPECT_NE(&first.sources(), &second.sources());
}

// A part of a later launch step, asked for before that step, is a fault of the caller: it throws
// instead of handing out nothing.
TEST_F(AppPartsTest, APartAskedForBeforeTheStepThatMakesItThrows)
{
    AppParts parts;
    EXPECT_FALSE(parts.hasBridge());
    EXPECT_THROW(parts.bridge(), std::logic_error);
    EXPECT_THROW(parts.settingsWindow(), std::logic_error);
    EXPECT_THROW(parts.accountManager(), std::logic_error);

    parts.makeBridge();
    parts.makeAccountParts();
    EXPECT_TRUE(parts.hasBridge());
    EXPECT_NO_THROW(parts.bridge());
    EXPECT_NO_THROW(parts.settingsWindow());
    EXPECT_NO_THROW(parts.accountManager());
}

} // namespace
