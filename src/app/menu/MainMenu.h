#pragma once

#include "app/menu/MainMenuModel.h"

#include <QObject>
#include <functional>

// The application's main menu at work. It watches the keys typed into Vendrigal's own titled windows (the
// snippet editor, the settings and sign-in windows, their alerts) and runs the menu item a key belongs
// to: Quit and the update check go to their callbacks, the edit commands to the focused text field. A
// key whose command does not apply there goes on as usual.
class MainMenu : public QObject {
    Q_OBJECT

public:
    MainMenu();
    ~MainMenu() override;

    std::function<void()> onCheckForUpdates;
    // Without it, Quit ends the event loop itself.
    std::function<void()> onQuit;

    // Runs the command; false when it does not apply (an edit command without an editable text field
    // that has the focus).
    bool perform(MainMenuCommand command);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
