#pragma once

#include "system/UpdaterController.h"

#include <QObject>
#include <memory>

// The program's side of the updater: it makes the updater idle and starts it on the first manual check.
// It is the updater's delegate; how a check ends has no effect on the rest of the program.
class UpdateManager : public QObject, public UpdaterDelegate {
    Q_OBJECT

public:
    UpdateManager();

    // Starts the updater when it has not started yet, then asks it for a check on behalf of the sender.
    void checkForUpdates(QObject* sender = nullptr);

    const UpdaterController& updater() const { return *updaterController_; }

private:
    std::unique_ptr<UpdaterController> updaterController_;
};
