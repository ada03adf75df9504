/*
 * Creates the shared instance on the first call to shared().
 */
#include "app/UpdateManager.h"

UpdateManager& UpdateManager::shared()
{
    static UpdateManager instance;
    return instance;
}
