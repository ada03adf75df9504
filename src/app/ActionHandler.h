#pragma once

#include "app/ShortcutAction.h"

// Stand-in until this component is built: it does nothing and logs nothing of its own.
class ActionHandler {
public:
    static ActionHandler& shared();
    void handleShortcutAction(ShortcutAction) {}
};
