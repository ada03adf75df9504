#pragma once

#include "shortcuts/Shortcut.h"
#include "shortcuts/ShortcutAction.h"
#include "snippets/Snippet.h"
#include "common/DevConfig.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

// What choosing a status-menu item does; the status menu's controller carries it out.
enum class StatusMenuCommand {
    none,
    shortcutAction,
    editSnippet,
    addSnippet,
    checkForUpdates,
    settings,
    quit,
    debugAddSmartSource,
    debugBridgeStatus,
    debugClearSmartSources,
};

// One entry of the status menu, as data.
struct StatusMenuItem {
    enum class Kind { action, separator, submenu, historyRow };

    Kind kind = Kind::action;
    QString title;
    // The key equivalent as the user reads it ("Alt+C"); empty when the item has none.
    QString keyText;
    bool enabled = true;
    StatusMenuCommand command = StatusMenuCommand::none;
    // The action an action item stands for.
    std::optional<ShortcutAction> action;
    // A snippet item's snippet index, a history row's queue index; -1 otherwise.
    int tag = -1;
    // A history row's whole queue entry: the queue may change while the menu is open.
    QString entryText;
    // A submenu's items.
    std::vector<StatusMenuItem> children;

    bool operator==(const StatusMenuItem&) const = default;
};

// Everything the status menu shows, read when it opens.
struct StatusMenuInputs {
    QStringList historyItems;
    QList<Snippet> snippets;
    // The action's current shortcut (the custom one, else its default).
    std::function<Shortcut(ShortcutAction)> shortcutFor;
    bool debugMenuEnabled = false;
    SmartAIClientMode smartAIMode = SmartAIClientMode::openai;
};

// Which items the status menu has, with their titles, key equivalents and enabled states. It holds no
// state: the menu is made afresh from the inputs at every opening.
class StatusMenuModel {
public:
    StatusMenuModel() = delete;

    static constexpr int historyDisplayLength = 50;
    static constexpr int snippetDisplayLength = 30;

    static std::vector<StatusMenuItem> items(const StatusMenuInputs& inputs);
    // The History submenu's rows, newest entry first, or the disabled "No saved history".
    static std::vector<StatusMenuItem> historyItems(const QStringList& queue);
    // The Saved Snippets submenu, or the disabled "No saved snippets".
    static std::vector<StatusMenuItem> snippetItems(const QList<Snippet>& snippets);
    static StatusMenuItem debugMenu(SmartAIClientMode mode);

    // "3. text", the text shortened to 50 characters.
    static QString historyRowTitle(int index, const QString& text);
    // "trigger - text", the text shortened to 30 characters.
    static QString snippetTitle(const Snippet& snippet);
    // Line breaks become spaces; a text longer than `limit` characters keeps its first `limit` and "…".
    static QString shortenedForDisplay(const QString& text, int limit);
    // The menu's text of a shortcut; empty when its key has no key equivalent.
    static QString keyText(const Shortcut& shortcut);
};
