#pragma once

#include <QString>

namespace platform {

// The one-instance lock of a settings folder: while one process holds it, a second one started on the
// same settings learns so and can leave before the two overwrite each other's settings. The lock is the
// kernel's (flock on the folder, and on a file in it), so it ends with its process, also after a crash,
// and deleting the file does not end it.
class InstanceLock {
public:
    enum class State {
        held,          // this process holds the lock
        heldElsewhere, // another running process holds it
        unavailable,   // the lock file could not be made or locked; nothing is known
    };

    // Tries to take the lock of the folder (made 0700 when missing) at once, without waiting.
    explicit InstanceLock(const QString& folder);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    State state() const { return state_; }
    // Why the lock is unavailable, for the log.
    QString error() const { return error_; }
    QString filePath() const { return path_; }

private:
    void release();

    QString path_;
    int fd_ = -1;
    int folderFd_ = -1;
    State state_ = State::unavailable;
    QString error_;
};

} // namespace platform
