/*
 * Exercises the clipboard and the paste service inside the test process, with separate editors and
 * a separate clipboard owner as the other X clients. The clipboard test compares change counts
 * with a starting value. The paste tests wait until an editor is in front, keep the application
 * found there, hand it to insert() with a text and judge by what the editor received. A target has
 * to be remembered while it is in front, before another window takes its place.
 */
#include "X11Display.h"

#include "paste/PasteService.h"
#include "platform/Clipboard.h"
#include "platform/Windows.h"
#include "system/PermissionManager.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using platform::RunningApp;

namespace {

std::optional<RunningApp> waitForFront(qint64 pid)
{
    std::optional<RunningApp> front;
    e2e::waitUntil(
        [&] {
            front = platform::windows().frontApplication();
            return front && front->pid == pid;
        },
        5s);
    // After a timeout some other application may be in front, so the pid is checked again and the
    // caller gets nullopt rather than a wrong target.
    return front && front->pid == pid ? front : std::nullopt;
}

TEST(ClipboardE2ETest, CountsAnotherClientsCopyAndAnOwnClearOnceEach)
{
    platform::Clipboard& clipboard = platform::clipboard();
    const qint64 start = clipboard.changeCount();
    {
        e2e::ClipboardOwner other("from xclip");
        // A copy counted twice would show as start + 2 here or as start + 3 after the clear.
        ASSERT_TRUE(e2e::waitUntil([&] { return clipboard.changeCount() == start + 1; }, 3s));
        EXPECT_EQ(clipboard.text(), QStringLiteral("from xclip"));

        clipboard.clear();
        EXPECT_EQ(clipboard.changeCount(), start + 2);
        // The server's report that the selection now has no owner is no further change.
        e2e::waitUntil([] { return false; }, 300ms);
        EXPECT_EQ(clipboard.changeCount(), start + 2);
        EXPECT_EQ(clipboard.text(), std::nullopt);
    }
}

TEST(PasteServiceE2ETest, PastesIntoTheRememberedApplicationBehindAnother)
{
    e2e::FixtureEditor target(QStringLiteral("Target"));
    const std::optional<RunningApp> targetApp = waitForFront(target.pid);
    ASSERT_TRUE(targetApp);
    e2e::FixtureEditor other(QStringLiteral("Other"));
    ASSERT_TRUE(waitForFront(other.pid));

    PermissionManager permissions;
    PasteManager keys(permissions);
    PasteService pastes(keys);
    pastes.insert(QStringLiteral("queue item ✓"), targetApp);

    EXPECT_TRUE(target.waitForLine(QStringLiteral("text=") + QString::fromUtf8(QByteArray("queue item ✓").toPercentEncoding(" "))));
    EXPECT_EQ(platform::clipboard().text(), QStringLiteral("queue item ✓"));
    // The editor that was in front must receive nothing, so 300 ms have to pass without it
    // reporting any text.
    EXPECT_FALSE(other.waitForLine([](const QString& line) { return line.startsWith(QStringLiteral("text=")); }, 300));
}

// A GTK editor asks for the clipboard's data only when it handles the Ctrl+V: the second text waits
// until the editor has read the first.
TEST(PasteServiceE2ETest, TwoPastesThirtyMillisecondsApartEachLandTheirOwnTextInOrder)
{
    e2e::GtkEditor gtk("");
    ASSERT_NE(gtk.window, 0u);
    const std::optional<RunningApp> target = waitForFront(gtk.process.processId());
    ASSERT_TRUE(target);

    PermissionManager permissions;
    PasteManager keys(permissions);
    PasteService pastes(keys);
    pastes.insert(QStringLiteral("first "), target);
    e2e::waitUntil([] { return false; }, 30ms);
    // Were the clipboard replaced before the editor had read "first ", both pastes would deliver
    // "second".
    pastes.insert(QStringLiteral("second"), target);

    EXPECT_TRUE(gtk.waitForSavedText("first second")) << gtk.savedText().toStdString();
}

} // namespace
