#pragma once

#include "shortcuts/Shortcut.h"
#include "shortcuts/ShortcutAction.h"

#include <QWidget>
#include <functional>

class QToolButton;
class ShortcutRecorderView;

// One action's row in the shortcut cards: its title, the recorder of its combination and a button that
// puts back the default.
class ShortcutRow : public QWidget {
    Q_OBJECT

public:
    ShortcutRow(ShortcutAction action, const Shortcut& shortcut, QWidget* parent = nullptr);

    ShortcutAction action() const { return action_; }
    // Shows a combination set from outside.
    void setShortcut(const Shortcut& shortcut);

    // A combination was recorded.
    std::function<void(const Shortcut&)> onShortcutChanged;
    std::function<void()> onReset;

    ShortcutRecorderView* recorder = nullptr;
    QToolButton* resetButton = nullptr;

private:
    ShortcutAction action_;
};
