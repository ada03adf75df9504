/*
 * Runs menu commands from the keyboard by filtering the application's events. A key press in a
 * titled window is looked up in MainMenuModel and handed to perform, which runs a callback or
 * calls a slot of the focused text field. The result of perform decides whether the key is
 * swallowed or goes on to the widget.
 */
#include "app/menu/MainMenu.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace {

// The slot of a text field that carries out an edit command, or null for the other commands.
const char* editSlot(MainMenuCommand command)
{
    // These names are looked up at run time, so each must be a slot of all three classes
    // isTextField accepts.
    switch (command) {
    case MainMenuCommand::undo: return "undo";
    case MainMenuCommand::redo: return "redo";
    case MainMenuCommand::cut: return "cut";
    case MainMenuCommand::copy: return "copy";
    case MainMenuCommand::paste: return "paste";
    case MainMenuCommand::selectAll: return "selectAll";
    case MainMenuCommand::checkForUpdates:
    case MainMenuCommand::quit: return nullptr;
    }
    return nullptr;
}

bool changesText(MainMenuCommand command)
{
    // Also true for the update check and Quit, but perform has dealt with those before it asks.
    return command != MainMenuCommand::copy && command != MainMenuCommand::selectAll;
}

bool isTextField(const QWidget* widget)
{
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget)
        || qobject_cast<const QTextEdit*>(widget);
}

// The menu's keys act in windows with a title bar: not in the tray menu, the HUD or the paste panel.
bool isTitledWindow(const QWidget* widget)
{
    // A child widget is judged by the top-level window that holds it.
    const QWidget* window = widget->window();
    const Qt::WindowType type = window->windowType();
    return (type == Qt::Window || type == Qt::Dialog) && !window->windowFlags().testFlag(Qt::FramelessWindowHint);
}

} // namespace

MainMenu::MainMenu()
{
    // Needs a QApplication that already exists.
    qApp->installEventFilter(this);
}

MainMenu::~MainMenu()
{
    qApp->removeEventFilter(this);
}

bool MainMenu::perform(MainMenuCommand command)
{
    switch (command) {
    case MainMenuCommand::checkForUpdates:
        if (onCheckForUpdates)
            onCheckForUpdates();
        return true;
    case MainMenuCommand::quit:
        if (onQuit)
            onQuit();
        else
            QCoreApplication::quit();
        return true;
    default:
        break;
    }
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !isTextField(focus))
        return false;
    // All three field classes have this property, so no cast is needed. Copy and Select All still
    // work in a read-only field.
    if (changesText(command) && focus->property("readOnly").toBool())
        return false;
    // The slot name cannot be null here: the two commands without one returned above.
    return QMetaObject::invokeMethod(focus, editSlot(command));
}

bool MainMenu::eventFilter(QObject* watched, QEvent* event)
{
    // Qt offers a key to the window object first, which is not a widget; that one passes through.
    // The check also makes the cast below valid.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    if (!isTitledWindow(static_cast<QWidget*>(watched)))
        return false;
    const auto* keyEvent = static_cast<QKeyEvent*>(event);
    // Drops other flags, such as the keypad's, which would keep the key from equalling one in the
    // table.
    const Qt::KeyboardModifiers modifiers =
        keyEvent->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    const std::optional<MainMenuCommand> command =
        MainMenuModel::commandForKey(QKeySequence(QKeyCombination(modifiers, Qt::Key(keyEvent->key()))));
    return command && perform(*command);
}
