#pragma once

#include <QKeySequence>
#include <QString>
#include <optional>
#include <vector>

// What an item of the application menu does. The edit commands act on the focused text field of one of
// Vendrigal's windows; the others go to the menu's callbacks, which the composition root sets.
enum class MainMenuCommand { checkForUpdates, quit, undo, redo, cut, copy, paste, selectAll };

struct MainMenuItem {
    QString title;                          // empty for a separator
    std::optional<MainMenuCommand> command; // none for a separator
    QKeySequence key;                       // empty when the item has no key

    bool isSeparator() const { return !command.has_value(); }
    bool operator==(const MainMenuItem&) const = default;
};

struct MainMenuSection {
    QString title;
    std::vector<MainMenuItem> items;

    bool operator==(const MainMenuSection&) const = default;
};

// The application's main menu as data. The desktop has no global menu bar, so the program owns the menu
// and answers its keys itself (see MainMenu).
class MainMenuModel {
public:
    MainMenuModel() = delete;

    // The application menu, then the Edit menu.
    static std::vector<MainMenuSection> sections();
    // The command whose key is `key`, if any.
    static std::optional<MainMenuCommand> commandForKey(const QKeySequence& key);
};
