/*
 * Holds the application menu as a table and finds the command that belongs to a key. The search
 * runs over the same table that describes the items, so the key listed for an item and the key
 * that triggers it cannot differ.
 */
#include "app/menu/MainMenuModel.h"

namespace {

MainMenuItem item(const char* title, MainMenuCommand command, QKeySequence key = {})
{
    return MainMenuItem{QString::fromUtf8(title), command, key};
}

// An item without a command is what isSeparator tests for.
MainMenuItem separator()
{
    return MainMenuItem{};
}

} // namespace

std::vector<MainMenuSection> MainMenuModel::sections()
{
    // The menu's "command" modifier is Ctrl on this desktop.
    return {
        MainMenuSection{QString(),
                        {item("Check for Updates...", MainMenuCommand::checkForUpdates), separator(),
                         item("Quit Vendrigal", MainMenuCommand::quit, QKeySequence(Qt::CTRL | Qt::Key_Q))}},
        MainMenuSection{QStringLiteral("Edit"),
                        {item("Undo", MainMenuCommand::undo, QKeySequence(Qt::CTRL | Qt::Key_Z)),
                         item("Redo", MainMenuCommand::redo, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)),
                         separator(),
                         item("Cut", MainMenuCommand::cut, QKeySequence(Qt::CTRL | Qt::Key_X)),
                         item("Copy", MainMenuCommand::copy, QKeySequence(Qt::CTRL | Qt::Key_C)),
                         item("Paste", MainMenuCommand::paste, QKeySequence(Qt::CTRL | Qt::Key_V)),
                         item("Select All", MainMenuCommand::selectAll, QKeySequence(Qt::CTRL | Qt::Key_A))}},
    };
}

std::optional<MainMenuCommand> MainMenuModel::commandForKey(const QKeySequence& key)
{
    // Without this, an empty sequence would equal the empty key of "Check for Updates..." and
    // start that command.
    if (key.isEmpty())
        return std::nullopt;
    // The whole sequence must match, so Ctrl+Shift+Z gives Redo, not Undo. The first match wins:
    // of two items with the same key, the later one would never run.
    for (const MainMenuSection& section : sections())
        for (const MainMenuItem& entry : section.items)
            if (!entry.isSeparator() && entry.key == key)
                return entry.command;
    return std::nullopt;
}
