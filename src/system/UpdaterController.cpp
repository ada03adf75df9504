/*
 * Answers each check with one non-modal message box and an immediate abort report to the delegate.
 */
#include "system/UpdaterController.h"

#include <QMessageBox>

UpdaterController::UpdaterController(UpdaterDelegate* delegate)
    : delegate_(delegate)
{
}

UpdaterController::~UpdaterController()
{
    // The box has no parent, so one still open is deleted here; a null pointer makes this a no-op.
    delete checkMessage;
}

void UpdaterController::startUpdater()
{
    started_ = true;
}

QString UpdaterController::cannotUpdateMessage()
{
    return QStringLiteral("Vendrigal %1 cannot update itself. Updates are installed through the system's "
                          "package manager.")
        .arg(QStringLiteral(VENDRIGAL_VERSION));
}

void UpdaterController::checkForUpdates(QObject*)
{
    if (!checkMessage) {
        checkMessage = new QMessageBox(QMessageBox::Information, QStringLiteral("Check for Updates"),
                                       cannotUpdateMessage(), QMessageBox::Ok);
        // Closing deletes the box and clears the QPointer, so the next check builds a new one.
        checkMessage->setAttribute(Qt::WA_DeleteOnClose);
        checkMessage->setModal(false);
    }
    checkMessage->show();
    checkMessage->raise();
    checkMessage->activateWindow();
    if (delegate_)
        delegate_->updaterDidAbortWithError(cannotUpdateMessage());
}
