/*
 * Creates the shared instance on the first call to shared().
 */
#include "app/ShortcutManager.h"

ShortcutManager& ShortcutManager::shared()
{
    static ShortcutManager instance;
    return instance;
}
