/*
 * Tests the store that keeps the latest context pushed from Google Sheets and hands it to Smart
 * Fill. A push goes in through update() and comes out through takeSmartFillTargetContext(), which
 * gives it out once and refuses it when it is too old or the target application does not look like
 * Google Sheets. The cases therefore push again before a take that should succeed. Time, windows,
 * permissions and environment variables are set by the test, and the captured log tells which
 * reason led to a refusal.
 */
#include "smartfill/bridge/GoogleSheetsContextStore.h"

#include "system/PermissionManager.h"
#include "system/ScopedPermissions.h"
#include "platform/apps/AppIdentity.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using platform::RunningApp;

namespace {

// The pid is what the fake window list is keyed by, so applications built with the default pid
// share one window entry.
RunningApp app(const QString& bundleIdentifier, const QString& name, qint64 pid = 4242)
{
    RunningApp running;
    running.pid = pid;
    running.window = 7;
    running.bundleIdentifier = bundleIdentifier;
    running.localizedName = name;
    return running;
}

// The permission manager is declared before the members that take it by reference, so it is built
// before them and destroyed after them. GoogleTest builds a new fixture for each test, which gives
// each one an unused store.
class GoogleSheetsContextStoreTest : public ::testing::Test {
protected:
    GoogleSheetsContextStoreTest()
    {
        context.activeCell = "B4";
        context.fieldName = "Email";
        context.neighboringHeaders = {"Name", "Email"};
        context.hasConfirmedTableContext = true;
        // With the debug menu off no header line follows the summary, so the tests can read the
        // summary as the last log line.
        env.set("VENDRIGAL_ENABLE_DEBUG_MENU", "0");
    }

    PermissionManager permissionManager;
    testsupport::ScopedPermissions permissions{permissionManager, {true, false, false}};
    testsupport::FakeEnvironment fake;
    testsupport::ScopedEnv env;
    testsupport::LogCapture log;
    GoogleSheetsContextStore store{permissionManager};
    GoogleSheetsContext context;
};

TEST_F(GoogleSheetsContextStoreTest, HandsOutEachPushOnce)
{
    EXPECT_EQ(store.takeSmartFillTargetContext(std::nullopt), std::nullopt);
    EXPECT_EQ(log.lines.last(), "Google Sheets context unavailable for Smart Fill");

    store.update(context);
    EXPECT_EQ(log.lines.last(), "Google Sheets context updated: cell=B4, field=Email, headers=2, confirmed=true");
    // The pushed context sets no row or column; they arrive as the value 0, not as absent.
    const SmartFillTargetContext expected{"Google Sheets", "B4", 0, 0, "Email", {"Name", "Email"}};
    EXPECT_EQ(store.takeSmartFillTargetContext(std::nullopt), expected);

    EXPECT_EQ(store.takeSmartFillTargetContext(std::nullopt), std::nullopt);
    EXPECT_EQ(log.lines.last(), "Google Sheets context ignored: already used for Smart Fill");
    // Being used is remembered beside the context, which is not cleared. A stale or refused
    // context, by contrast, is removed.
    EXPECT_TRUE(store.latestContext.has_value()) << "an already used context stays readable";

    // The mark belongs to the push and not to its content, so the same values can be handed out
    // again.
    store.update(context);
    EXPECT_EQ(store.takeSmartFillTargetContext(std::nullopt), expected) << "a new push with equal content is new";
}

// A missing field name stays nullopt, while the cell is handed on as an empty string instead of
// being turned into an absent value.
TEST_F(GoogleSheetsContextStoreTest, EmptyValuesArePassedOnAsValues)
{
    GoogleSheetsContext empty;
    store.update(empty);
    EXPECT_EQ(log.lines.last(), "Google Sheets context updated: cell=, field=nil, headers=0, confirmed=false");
    const SmartFillTargetContext expected{"Google Sheets", "", 0, 0, std::nullopt, {}};
    EXPECT_EQ(store.takeSmartFillTargetContext(std::nullopt), expected);
}

TEST_F(GoogleSheetsContextStoreTest, DebugMenuAlsoLogsTheHeaders)
{
    env.set("VENDRIGAL_ENABLE_DEBUG_MENU", "1");
    env.set("VENDRIGAL_INTERNAL_DEBUG", "1");
    // Line breaks in the cell are logged as the characters \r\n, so a value from the sheet cannot
    // start a log line of its own.
    context.activeCell = "B4\r\nforged line";
    context.neighboringHeaders = {"Name", "E \"mail\"\n", "tab\there \x1b[2J"};
    store.update(context);
    // Filtered by its beginning, because the header line is written after the summary and is now
    // the last one.
    EXPECT_EQ(log.lines.filter("Google Sheets context updated: "),
              QStringList{R"(Google Sheets context updated: cell=B4\r\nforged line, field=Email, headers=3, confirmed=true)"});
    EXPECT_EQ(log.lines.last(), R"(Google Sheets headers: ["Name", "E \"mail\"\n", "tab\there \u001b[2J"])");
}

// The default limit is 30 seconds, and an age equal to it still passes. The fake clock only moves
// forward, so each push starts a new age.
TEST_F(GoogleSheetsContextStoreTest, StaleContextIsDropped)
{
    store.update(context);
    fake.fakes.time->advance(31s);
    EXPECT_TRUE(store.takeSmartFillTargetContext(std::nullopt, 60.0).has_value()) << "a given limit applies";

    store.update(context);
    fake.fakes.time->advance(30s);
    EXPECT_TRUE(store.takeSmartFillTargetContext(std::nullopt).has_value()) << "exactly as old as the limit is fresh";

    store.update(context);
    fake.fakes.time->advance(31s);
    EXPECT_EQ(store.takeSmartFillTargetContext(std::nullopt), std::nullopt);
    EXPECT_EQ(log.lines.last(), "Google Sheets context ignored: stale age=31.0s");
    // A stale context is removed together with its time of receipt, so the two are absent at the
    // same time.
    EXPECT_FALSE(store.latestContext.has_value());
    EXPECT_FALSE(store.latestReceivedAt.has_value());

    store.update(context);
    // 30.05 seconds is past the limit by a fraction, so the age is not compared in whole seconds.
    // The log rounds it to one decimal, 30.1.
    fake.fakes.time->advance(30050ms);
    EXPECT_EQ(store.takeSmartFillTargetContext(std::nullopt), std::nullopt);
    EXPECT_EQ(log.lines.last(), "Google Sheets context ignored: stale age=30.1s");
}

// An application with the sheet's name in its own is accepted without regard to the window title.
// A known browser is judged by its title, but accepted when no title can be had: no window, an
// empty title, no permission, the program's own process or pid 0. Anything else is refused, even
// under a title that names Google Sheets.
TEST_F(GoogleSheetsContextStoreTest, TargetApplicationMustLookLikeGoogleSheets)
{
    const RunningApp chrome = app("com.google.Chrome", "Google Chrome");
    const platform::WindowInfo sheetWindow{7, "Budget - Google Sheets - Google Chrome", {}};
    const platform::WindowInfo mailWindow{7, "Inbox - Mail - Google Chrome", {}};
    struct Case {
        const char* name;
        RunningApp target;
        // Left empty, no window is registered for the target, which stands for a window that
        // cannot be read.
        std::optional<platform::WindowInfo> window;
        bool desktopAccess;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"chrome showing a sheet", chrome, sheetWindow, true, true},
        {"chrome showing a japanese sheet", chrome, platform::WindowInfo{7, "予算 - Google スプレッドシート", {}}, true, true},
        {"chrome showing another page", chrome, mailWindow, true, false},
        {"chrome whose window cannot be read", chrome, std::nullopt, true, true},
        {"chrome with an untitled window", chrome, platform::WindowInfo{7, "", {}}, true, true},
        {"chrome without the permission", chrome, mailWindow, false, true},
        {"brave showing a sheet", app("com.brave.Browser", "Brave"), sheetWindow, true, true},
        {"an app named like the sheet", app("org.example.app", "google sheets helper"), mailWindow, true, true},
        {"a browser off the list showing a sheet", app("org.example.browser", "Browser"), sheetWindow, true, false},
        {"a text editor", app("org.example.editor", "Editor"), sheetWindow, true, false},
        {"the program itself is not asked for a title", app("com.google.Chrome", "Google Chrome",
                                                            QCoreApplication::applicationPid()), mailWindow, true, true},
        {"no process", app("com.google.Chrome", "Google Chrome", 0), mailWindow, true, true},
    };
    for (const auto& testCase : cases) {
        // Cases share pids, so a title left over from the case before would otherwise decide this
        // one.
        fake.fakes.windows->windowsByPid.clear();
        if (testCase.window)
            fake.fakes.windows->windowsByPid.insert(testCase.target.pid, *testCase.window);
        permissions.set({testCase.desktopAccess, false, false});
        // Needed in each round: the take below either uses the context up or has it dropped.
        store.update(context);
        EXPECT_EQ(store.takeSmartFillTargetContext(testCase.target).has_value(), testCase.accepted) << testCase.name;
        if (!testCase.accepted) {
            EXPECT_EQ(log.lines.last(),
                      "Google Sheets context ignored: target app is not Google Sheets (" + testCase.target.localizedName + ")")
                << testCase.name;
            // Asking again without a target shows that the refusal removed the context. Had it
            // only been marked as used, the log would say "already used".
            EXPECT_EQ(store.takeSmartFillTargetContext(std::nullopt), std::nullopt) << testCase.name;
            EXPECT_EQ(log.lines.last(), "Google Sheets context unavailable for Smart Fill") << testCase.name;
        }
    }
}

// Goes from the window class through AppIdentity to the identifier the store compares. Both titles
// are needed: a browser missing from the list would be refused even with the sheet, and one
// accepted without a look at its title would pass with the mail page.
TEST_F(GoogleSheetsContextStoreTest, TheBrowsersOfTheDesktopAreKnownByTheirWindowClass)
{
    const platform::WindowInfo sheetWindow{7, "Budget - Google Sheets - Chromium", {}};
    const platform::WindowInfo mailWindow{7, "Inbox - Mail - Chromium", {}};
    for (const char* wmClass : {"google-chrome", "Google-chrome-beta", "google-chrome-unstable", "Chromium",
                                "chromium-browser", "Brave-browser", "microsoft-edge", "firefox", "firefox-esr"}) {
        const RunningApp browser = app(platform::AppIdentity::bundleIdentifier(wmClass), "Browser");
        for (const bool showsSheet : {true, false}) {
            // The pid is the same in each round, so this entry takes the place of the one before.
            fake.fakes.windows->windowsByPid.insert(browser.pid, showsSheet ? sheetWindow : mailWindow);
            store.update(context);
            EXPECT_EQ(store.takeSmartFillTargetContext(browser).has_value(), showsSheet) << wmClass;
        }
    }
}

TEST_F(GoogleSheetsContextStoreTest, UnnamedApplicationIsLoggedAsUnknown)
{
    // No window is registered, but an unreadable title helps only known browsers, so this tool is
    // still refused.
    store.update(context);
    EXPECT_EQ(store.takeSmartFillTargetContext(app("org.example.tool", "")), std::nullopt);
    EXPECT_EQ(log.lines.last(), "Google Sheets context ignored: target app is not Google Sheets (unknown)");
}

} // namespace
