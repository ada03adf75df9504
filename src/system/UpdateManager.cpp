/*
 * Starts the updater lazily, on the first check, and then forwards each check to it.
 */
#include "system/UpdateManager.h"

UpdateManager::UpdateManager()
    : updaterController_(std::make_unique<UpdaterController>(this))
{
}

void UpdateManager::checkForUpdates(QObject* sender)
{
    if (!updaterController_->isStarted())
        updaterController_->startUpdater();
    updaterController_->checkForUpdates(sender);
}
