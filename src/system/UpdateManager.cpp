#include "system/UpdateManager.h"

UpdateManager::UpdateManager()
    : updaterController(std::make_unique<UpdaterController>(this))
{
}

void UpdateManager::checkForUpdates(QObject* sender)
{
    if (!hasStartedUpdater) {
        updaterController->startUpdater();
        hasStartedUpdater = true;
    }
    updaterController->checkForUpdates(sender);
}
