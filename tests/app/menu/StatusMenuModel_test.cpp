/*
 * Checks the status menu as plain data, with no widgets: StatusMenuModel turns a set of inputs
 * into a list of items, and the tests compare that list in text form. Commands, actions and tags
 * are checked separately, because the text does not show them. Positions in the list count
 * separators, so adding an item moves the indexes used further down.
 */
#include "app/menu/StatusMenuModel.h"

#include <gtest/gtest.h>

namespace {

using Kind = StatusMenuItem::Kind;

// One line per item: "---" for a separator, "title [key]" with "(off)" for a disabled item and
// "title >" for a submenu.
QStringList outline(const std::vector<StatusMenuItem>& items)
{
    QStringList lines;
    for (const StatusMenuItem& item : items) {
        if (item.kind == Kind::separator) {
            lines.append(QStringLiteral("---"));
            continue;
        }
        QString line = item.title;
        if (!item.keyText.isEmpty())
            line += QStringLiteral(" [") + item.keyText + QLatin1Char(']');
        if (!item.enabled)
            line += QStringLiteral(" (off)");
        if (item.kind == Kind::submenu)
            line += QStringLiteral(" >");
        lines.append(line);
    }
    return lines;
}

// Returns a reference into the given list, so the list must outlive its use. Callers that pass a
// temporary list copy the children within the same statement.
const StatusMenuItem& submenuNamed(const std::vector<StatusMenuItem>& items, const QString& title)
{
    for (const StatusMenuItem& item : items)
        if (item.kind == Kind::submenu && item.title == title)
            return item;
    // A missing submenu ends the test with an exception, so callers need no check for null.
    throw std::runtime_error("no such submenu");
}

TEST(StatusMenuModelTest, AFreshInstallationShowsEveryItemInOrderWithTheDefaultKeys)
{
    // Empty inputs name no shortcuts, so the keys expected below are the default ones.
    const std::vector<StatusMenuItem> items = StatusMenuModel::items(StatusMenuInputs{});

    const QStringList expected = {
        "History >",
        "---",
        "Copy to Queue [Alt+C]",
        "Cut to Queue [Alt+X]",
        "Open Paste Panel [Alt+V]",
        "Snip to Queue [Alt+S]",
        "---",
        "Paste vertical / Fill Column [Ctrl+\u2193]",
        "Paste inline / Fill Row [Ctrl+\u2192]",
        "Clear Queue [Ctrl+Alt+Backspace]",
        "---",
        "Smart Capture from Screen [Alt+Shift+S]",
        "Smart Capture from Selection [Alt+Shift+C]",
        "---",
        "Saved Snippets >",
        "Add Snippet...",
        "---",
        "Check for Updates...",
        "---",
        "Settings... [Ctrl+,]",
        "Quit [Ctrl+Q]",
    };
    EXPECT_EQ(outline(items), expected);

    // Each action item carries its action and goes to the dispatcher.
    const std::vector<ShortcutAction> order = {
        ShortcutAction::copyToQueue,      ShortcutAction::cutToQueue,     ShortcutAction::openPastePanel,
        ShortcutAction::snipToQueue,      ShortcutAction::pasteAllVertical, ShortcutAction::pasteAllInline,
        ShortcutAction::clearQueue,       ShortcutAction::snipSmartCapture, ShortcutAction::captureSmartSource,
    };
    std::vector<ShortcutAction> carried;
    for (const StatusMenuItem& item : items) {
        if (item.command == StatusMenuCommand::shortcutAction) {
            ASSERT_TRUE(item.action.has_value());
            carried.push_back(*item.action);
        } else {
            // The reverse holds as well: an item with another command must not carry an action
            // that could be sent to the dispatcher by mistake.
            EXPECT_FALSE(item.action.has_value()) << item.title.toStdString();
        }
    }
    EXPECT_EQ(carried, order);
    // These four have no action to tell them apart, so they are found by position: 14 is Saved
    // Snippets, 15 is Add Snippet, and separators take 16 and 18.
    EXPECT_EQ(items[15].command, StatusMenuCommand::addSnippet);
    EXPECT_EQ(items[17].command, StatusMenuCommand::checkForUpdates);
    EXPECT_EQ(items[19].command, StatusMenuCommand::settings);
    EXPECT_EQ(items[20].command, StatusMenuCommand::quit);
}

TEST(StatusMenuModelTest, ActionItemsShowTheCurrentShortcut)
{
    StatusMenuInputs inputs;
    // Two actions get custom keys and the rest fall back to their defaults, so a mix-up between
    // actions would show.
    inputs.shortcutFor = [](ShortcutAction action) {
        if (action == ShortcutAction::cutToQueue)
            return Shortcut(Qt::CTRL | Qt::ALT | Qt::Key_X); // a custom Ctrl+Alt+X
        if (action == ShortcutAction::snipToQueue)
            return Shortcut(Qt::ALT | Qt::Key_F1); // F1 has no menu key equivalent
        return defaultShortcut(action);
    };
    const QStringList lines = outline(StatusMenuModel::items(inputs));
    EXPECT_EQ(lines[3], "Cut to Queue [Ctrl+Alt+X]");
    // The shortcut itself may still be set; the item merely shows no key, and its title stays.
    EXPECT_EQ(lines[5], "Snip to Queue");
    EXPECT_EQ(lines[2], "Copy to Queue [Alt+C]");
}

// One queue, newest entry first, with the row titles it should give; the name appears in the
// message when a case fails.
struct HistoryCase {
    const char* name;
    QStringList queue;
    QStringList titles;
};

TEST(StatusMenuModelTest, HistoryRowsAreNumberedNewestFirstAndShortened)
{
    const QString fifty(50, QLatin1Char('a'));
    const QString thumbs = QStringLiteral("\U0001F44D\U0001F3FD"); // one character made of four UTF-16 units
    // A title keeps fifty characters and then ends in an ellipsis. Characters are counted as the
    // reader sees them: 49 letters and the thumb make fifty, though they take 53 UTF-16 units, so
    // the thumb stays whole and the "b" is cut. Each line break unit becomes a space, so "\r\n"
    // gives two.
    const std::vector<HistoryCase> cases = {
        {"empty queue", {}, {"No saved history (off)"}},
        {"order and numbering", {"newest", "middle", "oldest"}, {"1. newest", "2. middle", "3. oldest"}},
        {"exactly fifty", {fifty}, {"1. " + fifty}},
        {"fifty-one", {fifty + "b"}, {"1. " + fifty + "\u2026"}},
        {"line breaks", {"one\ntwo\r\nthree\rfour"}, {"1. one two  three four"}},
        {"breaks count after they became spaces", {QString(49, 'a') + "\n"}, {"1. " + QString(49, 'a') + " "}},
        {"a character is never cut", {QString(49, 'a') + thumbs + "b"}, {"1. " + QString(49, 'a') + thumbs + "\u2026"}},
        {"tenth row", QStringList(10, "x"), {"1. x", "2. x", "3. x", "4. x", "5. x", "6. x", "7. x", "8. x", "9. x", "10. x"}},
    };
    for (const HistoryCase& test : cases) {
        // The children are copied here, before the temporary list they come from is destroyed.
        const std::vector<StatusMenuItem> history =
            submenuNamed(StatusMenuModel::items(StatusMenuInputs{test.queue, {}, {}, false, {}}), "History").children;
        EXPECT_EQ(outline(history), test.titles) << test.name;
        // An empty queue gives one disabled placeholder, which is not a history row, so its kind
        // and tag are not checked.
        for (int i = 0; i < int(history.size()) && !test.queue.isEmpty(); ++i) {
            EXPECT_EQ(history[i].kind, Kind::historyRow) << test.name;
            // The tag starts at 0 while the number in the title starts at 1: the row "1. newest"
            // has tag 0.
            EXPECT_EQ(history[i].tag, i) << test.name;
        }
    }
}

TEST(StatusMenuModelTest, SavedSnippetsShowTriggerAndShortenedTextWithTheirIndex)
{
    // Snippet text is cut sooner than history text: thirty characters stay whole, and the
    // thirty-first is replaced by an ellipsis.
    const QString thirty(30, QLatin1Char('t'));
    EXPECT_EQ(outline(StatusMenuModel::snippetItems({})), QStringList{"No saved snippets (off)"});

    const QList<Snippet> snippets = {
        {"sig", thirty},
        {"long", thirty + "u"},
        {"addr", "Main St 1\nTown"},
    };
    const std::vector<StatusMenuItem> items =
        submenuNamed(StatusMenuModel::items(StatusMenuInputs{{}, snippets, {}, false, {}}), "Saved Snippets").children;
    EXPECT_EQ(outline(items), (QStringList{"sig - " + thirty, "long - " + thirty + "\u2026", "addr - Main St 1 Town"}));
    for (int i = 0; i < int(items.size()); ++i) {
        EXPECT_EQ(items[i].command, StatusMenuCommand::editSnippet);
        // The tag is the snippet's index in the list; the trigger is not used to find it, so the
        // order of the items must follow the list.
        EXPECT_EQ(items[i].tag, i);
    }
}

TEST(StatusMenuModelTest, TheDebugSubmenuIsThereOnlyWhenEnabled)
{
    StatusMenuInputs inputs;
    // The list without Debug serves as the measure for how much the switch adds.
    const QStringList without = outline(StatusMenuModel::items(inputs));
    EXPECT_FALSE(without.contains("Debug >"));

    inputs.debugMenuEnabled = true;
    const std::vector<StatusMenuItem> items = StatusMenuModel::items(inputs);
    const QStringList with = outline(items);
    // The switch adds two lines, the submenu and one separator; the separator already in front of
    // it is shared.
    ASSERT_EQ(with.size(), without.size() + 2);
    // Between the capture group and Saved Snippets, followed by its own separator.
    EXPECT_EQ(with.mid(12, 4), (QStringList{"Smart Capture from Selection [Alt+Shift+C]", "---", "Debug >", "---"}));
    // Saved Snippets moves from 14 to 16, and Debug takes its former place.
    EXPECT_EQ(with[16], "Saved Snippets >");
    // The last entry is disabled, so it tells the mode but cannot be chosen.
    EXPECT_EQ(outline(items[14].children),
              (QStringList{"Add Smart Source", "Bridge Status", "Clear Smart Sources", "---", "Smart AI Mode: Openai (off)"}));
    EXPECT_EQ(items[14].children[0].command, StatusMenuCommand::debugAddSmartSource);
    EXPECT_EQ(items[14].children[1].command, StatusMenuCommand::debugBridgeStatus);
    EXPECT_EQ(items[14].children[2].command, StatusMenuCommand::debugClearSmartSources);
}

} // namespace
