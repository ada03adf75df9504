#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QMessageBox;

// What an updater tells its delegate about a check. The default reactions do nothing.
class UpdaterDelegate {
public:
    virtual ~UpdaterDelegate() = default;
    virtual void updaterDidNotFindUpdate() {}
    virtual void updaterDidFinishLoadingFeed() {}
    virtual void updaterDidFindValidUpdate() {}
    virtual void updaterDidAbortWithError(const QString& error) { Q_UNUSED(error) }
};

// The program's own updater. Vendrigal on Linux is installed and updated by the system's package
// manager, so this updater never downloads or runs anything: a user-initiated check tells the user where
// updates come from and ends as an aborted check.
class UpdaterController : public QObject {
    Q_OBJECT

public:
    explicit UpdaterController(UpdaterDelegate* delegate);
    ~UpdaterController() override;

    void startUpdater();
    bool isStarted() const { return started_; }
    // Shows the check's outcome to the user; the sender is the menu item that asked, when there is one.
    void checkForUpdates(QObject* sender);

    // The message of the last check, while it is shown.
    QPointer<QMessageBox> checkMessage;
    static QString cannotUpdateMessage();

private:
    UpdaterDelegate* delegate_;
    bool started_ = false;
};
