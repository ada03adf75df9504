/*
 * Provides the single shared controller, created on the first call.
 */
#include "settings/SmartAccountWindowController.h"

SmartAccountWindowController& SmartAccountWindowController::shared()
{
    static SmartAccountWindowController instance;
    return instance;
}
