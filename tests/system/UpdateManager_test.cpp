#include "system/UpdateManager.h"

#include <QMessageBox>
#include <gtest/gtest.h>

namespace {

// Counts the checks that reach the delegate; the program's own delegate reacts to none of them.
class RecordingDelegate : public UpdaterDelegate {
public:
    void updaterDidAbortWithError(const QString& error) override { errors.append(error); }
    QStringList errors;
};

TEST(UpdateManagerTest, TheUpdaterStartsOnTheFirstManualCheckOnly)
{
    UpdateManager manager;
    EXPECT_FALSE(manager.updater().isStarted()) << "creating the manager starts nothing";

    manager.checkForUpdates();
    EXPECT_TRUE(manager.updater().isStarted());
    QPointer<QMessageBox> shown = manager.updater().checkMessage;
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->isVisible());

    // A second check while the answer is still shown brings the same message forward.
    manager.checkForUpdates();
    EXPECT_EQ(manager.updater().checkMessage, shown);
    shown->close();
}

TEST(UpdateManagerTest, ACheckSaysWhereUpdatesComeFromAndEndsAsNotUpdated)
{
    RecordingDelegate delegate;
    UpdaterController updater(&delegate);
    updater.startUpdater();
    updater.checkForUpdates(nullptr);

    ASSERT_TRUE(updater.checkMessage);
    EXPECT_EQ(updater.checkMessage->text(), UpdaterController::cannotUpdateMessage());
    EXPECT_TRUE(updater.checkMessage->text().contains("package manager"));
    EXPECT_EQ(delegate.errors, QStringList{UpdaterController::cannotUpdateMessage()});
}

} // namespace
