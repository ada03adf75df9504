/*
 * Fills a QMenu from item values, calling itself for submenus, and empties it again. Each callback
 * holds its own copy of the item and the handlers, so the caller's vector may go away once fill()
 * returns. fill() starts with clear(), so a menu can be refilled at any time.
 */
#include "app/menu/StatusMenuView.h"

#include "app/menu/HistoryMenuItemView.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QWidgetAction>

namespace {

// A QAction title shows "&" as a mnemonic and everything after a tab as the key column.
QString actionText(const StatusMenuItem& item)
{
    QString text = item.title;
    // "R&D" becomes "R&&D", which Qt shows as "R&D".
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    // This must come before the key text is added: a tab inside the title would otherwise start
    // the key column too early.
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    if (!item.keyText.isEmpty())
        text += QLatin1Char('\t') + item.keyText;
    return text;
}

void addHistoryRow(QMenu* menu, const StatusMenuItem& item, const StatusMenuView::Handlers& handlers)
{
    auto* view = new HistoryMenuItemView(item.title);
    // Becomes null if the submenu is destroyed, so a handler can test it instead of meeting a
    // dangling pointer.
    const QPointer<QMenu> submenu(menu);
    view->onPaste = [handlers, item, submenu] {
        if (handlers.pasteRow)
            handlers.pasteRow(item, submenu);
    };
    view->onDelete = [handlers, item, submenu] {
        if (handlers.deleteRow)
            handlers.deleteRow(item, submenu);
    };
    auto* action = new QWidgetAction(menu);
    // The action takes ownership of the view, and the menu owns the action.
    action->setDefaultWidget(view);
    menu->addAction(action);
}

} // namespace

void StatusMenuView::fill(QMenu* menu, const std::vector<StatusMenuItem>& items, const Handlers& handlers)
{
    clear(menu);
    for (const StatusMenuItem& item : items) {
        switch (item.kind) {
        case StatusMenuItem::Kind::separator:
            menu->addSeparator();
            break;
        case StatusMenuItem::Kind::submenu: {
            auto* child = new QMenu(item.title, menu);
            child->setTitle(actionText(item));
            fill(child, item.children, handlers);
            menu->addMenu(child);
            break;
        }
        case StatusMenuItem::Kind::historyRow:
            addHistoryRow(menu, item, handlers);
            break;
        case StatusMenuItem::Kind::action: {
            QAction* action = menu->addAction(actionText(item));
            action->setEnabled(item.enabled);
            // The menu is the connection's context, so the connection ends with it.
            if (item.command != StatusMenuCommand::none)
                QObject::connect(action, &QAction::triggered, menu, [handlers, item] {
                    if (handlers.triggered)
                        handlers.triggered(item);
                });
            break;
        }
        }
    }
}

void StatusMenuView::clear(QMenu* menu)
{
    const QList<QAction*> actions = menu->actions();
    for (QAction* action : actions) {
        menu->removeAction(action);
        // A submenu's action belongs to the child menu, so deleting the child removes both. The
        // parent checks leave alone objects that this menu does not own.
        if (QMenu* child = action->menu<QMenu*>(); child && child->parent() == menu)
            child->deleteLater();
        else if (action->parent() == menu)
            action->deleteLater();
    }
}

void StatusMenuView::closeOpenMenus()
{
    // Closing one popup uncovers the next. One that refuses to close would be returned again
    // forever, hence the break.
    while (QWidget* popup = QApplication::activePopupWidget()) {
        if (!popup->close())
            break;
    }
}
