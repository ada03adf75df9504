#pragma once

#include "app/menu/StatusMenuModel.h"

#include <QPointer>
#include <functional>
#include <vector>

class QAction;
class QMenu;

// Turns status-menu items into the widgets of a QMenu. It decides nothing itself: the items come from
// StatusMenuModel and what they do is left to the handlers.
class StatusMenuView {
public:
    struct Handlers {
        // An action item was chosen.
        std::function<void(const StatusMenuItem&)> triggered;
        // A History row was clicked, or its delete button; the menu is the row's submenu.
        std::function<void(const StatusMenuItem& row, QPointer<QMenu> submenu)> pasteRow;
        std::function<void(const StatusMenuItem& row, QPointer<QMenu> submenu)> deleteRow;
    };

    // Replaces the menu's items with `items`.
    static void fill(QMenu* menu, const std::vector<StatusMenuItem>& items, const Handlers& handlers);
    // Removes every item. Items and submenus are deleted later, so a row may clear its own menu while it
    // handles a click.
    static void clear(QMenu* menu);
    // Closes the open status menu with all its submenus.
    static void closeOpenMenus();
};
