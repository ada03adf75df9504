/*
 * Creates the shared instance on the first call to shared().
 */
#include "app/PermissionManager.h"

PermissionManager& PermissionManager::shared()
{
    static PermissionManager instance;
    return instance;
}
