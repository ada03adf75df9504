/*
 * Builds the status menu as a tree of plain values, with no widget involved. The small helpers
 * start from entry() and fill in the fields their kind of item needs. items() puts the results in
 * display order and nests the History, Debug and Saved Snippets rows as children. A row's tag is
 * an index into the list passed in, so it has a meaning only against that same list.
 */
#include "app/menu/StatusMenuModel.h"

#include "common/GraphemeText.h"


namespace {

using Kind = StatusMenuItem::Kind;

StatusMenuItem entry(Kind kind, const QString& title)
{
    StatusMenuItem item;
    item.kind = kind;
    item.title = title;
    return item;
}

StatusMenuItem separator()
{
    return entry(Kind::separator, QString());
}

StatusMenuItem command(const QString& title, StatusMenuCommand command, const QString& keyText = {})
{
    StatusMenuItem item = entry(Kind::action, title);
    item.keyText = keyText;
    item.command = command;
    return item;
}

StatusMenuItem disabled(const QString& title)
{
    // The command stays none, so the item is only a line of text that nothing can trigger.
    StatusMenuItem item = entry(Kind::action, title);
    item.enabled = false;
    return item;
}

StatusMenuItem submenu(const QString& title, std::vector<StatusMenuItem> children)
{
    StatusMenuItem item = entry(Kind::submenu, title);
    item.children = std::move(children);
    return item;
}

StatusMenuItem actionItem(ShortcutAction action, const StatusMenuInputs& inputs)
{
    // Every shortcut action shares this one command; the action field set below tells them apart.
    StatusMenuItem item = command(title(action), StatusMenuCommand::shortcutAction);
    // Calling an empty std::function throws, so inputs without a lookup fall back to the default
    // shortcut.
    item.keyText = StatusMenuModel::keyText(inputs.shortcutFor ? inputs.shortcutFor(action) : defaultShortcut(action));
    item.action = action;
    return item;
}

} // namespace

std::vector<StatusMenuItem> StatusMenuModel::items(const StatusMenuInputs& inputs)
{
    using A = ShortcutAction;
    std::vector<StatusMenuItem> menu;
    menu.push_back(submenu(QStringLiteral("History"), historyItems(inputs.historyItems)));
    // The order here is the order on screen. Each group is preceded by a separator, so the first
    // one also divides the actions from History.
    const std::vector<std::vector<A>> actionGroups = {
        {A::copyToQueue, A::cutToQueue, A::openPastePanel, A::snipToQueue},
        {A::pasteAllVertical, A::pasteAllInline, A::clearQueue},
        {A::snipSmartCapture, A::captureSmartSource},
    };
    for (const std::vector<A>& group : actionGroups) {
        menu.push_back(separator());
        for (const A action : group)
            menu.push_back(actionItem(action, inputs));
    }
    menu.push_back(separator());
    // The debug block brings its own closing separator, so exactly one stands before Saved
    // Snippets whether the block is shown or not.
    if (inputs.debugMenuEnabled) {
        menu.push_back(debugMenu(inputs.smartAIMode));
        menu.push_back(separator());
    }
    menu.push_back(submenu(QStringLiteral("Saved Snippets"), snippetItems(inputs.snippets)));
    menu.push_back(command(QStringLiteral("Add Snippet..."), StatusMenuCommand::addSnippet));
    menu.push_back(separator());
    menu.push_back(command(QStringLiteral("Check for Updates..."), StatusMenuCommand::checkForUpdates));
    menu.push_back(separator());
    // The key texts of Settings and Quit are fixed here and do not go through shortcutFor.
    menu.push_back(command(QStringLiteral("Settings..."), StatusMenuCommand::settings,
                           keyText(Shortcut(Qt::CTRL | Qt::Key_Comma))));
    menu.push_back(command(QStringLiteral("Quit"), StatusMenuCommand::quit, keyText(Shortcut(Qt::CTRL | Qt::Key_Q))));
    return menu;
}

std::vector<StatusMenuItem> StatusMenuModel::historyItems(const QStringList& queue)
{
    if (queue.isEmpty())
        return {disabled(QStringLiteral("No saved history"))};
    std::vector<StatusMenuItem> rows;
    for (int i = 0; i < queue.size(); ++i)
    {
        // The title counts from 1 and the tag from 0: the first entry reads "1. ..." and has tag
        // 0.
        StatusMenuItem row = entry(Kind::historyRow, historyRowTitle(i, queue[i]));
        row.tag = i;
        // The title is flattened and shortened, so the entry cannot be recovered from it.
        row.entryText = queue[i];
        rows.push_back(row);
    }
    return rows;
}

std::vector<StatusMenuItem> StatusMenuModel::snippetItems(const QList<Snippet>& snippets)
{
    if (snippets.isEmpty())
        return {disabled(QStringLiteral("No saved snippets"))};
    std::vector<StatusMenuItem> items;
    for (int i = 0; i < snippets.size(); ++i) {
        StatusMenuItem item = command(snippetTitle(snippets[i]), StatusMenuCommand::editSnippet);
        // The index is the link back to the snippet, since the title holds only the trigger and a
        // shortened text.
        item.tag = i;
        items.push_back(item);
    }
    return items;
}

StatusMenuItem StatusMenuModel::debugMenu(SmartAIClientMode mode)
{
    QString modeName = rawValue(mode);
    // Indexing an empty string would be out of range, hence the check before the first letter is
    // raised.
    if (!modeName.isEmpty())
        modeName[0] = modeName[0].toUpper();
    return submenu(QStringLiteral("Debug"),
                   {command(QStringLiteral("Add Smart Source"), StatusMenuCommand::debugAddSmartSource),
                    command(QStringLiteral("Bridge Status"), StatusMenuCommand::debugBridgeStatus),
                    command(QStringLiteral("Clear Smart Sources"), StatusMenuCommand::debugClearSmartSources),
                    separator(), disabled(QStringLiteral("Smart AI Mode: ") + modeName)});
}

QString StatusMenuModel::historyRowTitle(int index, const QString& text)
{
    return QString::number(index + 1) + QStringLiteral(". ") + shortenedForDisplay(text, historyDisplayLength);
}

QString StatusMenuModel::snippetTitle(const Snippet& snippet)
{
    return snippet.trigger + QStringLiteral(" - ") + shortenedForDisplay(snippet.text, snippetDisplayLength);
}

QString StatusMenuModel::shortenedForDisplay(const QString& text, int limit)
{
    QString flat = text;
    // Each character is replaced on its own, so "a\r\nb" becomes "a", two spaces and "b". This
    // comes before the cut, so the limit applies to the text as shown.
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    flat.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return GraphemeText::truncated(flat, limit);
}

QString StatusMenuModel::keyText(const Shortcut& shortcut)
{
    // keyEquivalent() only decides whether there is a text; displayString() supplies it. Key code
    // 200 has no equivalent, so the result is empty instead of "?(200)".
    return shortcut.keyEquivalent().isEmpty() ? QString() : shortcut.displayString();
}
