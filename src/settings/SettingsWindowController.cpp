#include "settings/SettingsWindowController.h"

SettingsWindowController& SettingsWindowController::shared()
{
    static SettingsWindowController instance;
    return instance;
}
