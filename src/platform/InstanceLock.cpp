/*
 * Tries once, without waiting, to take an exclusive flock on a file in the given folder, and
 * records the outcome as a state or an error text. The lock lasts as long as the descriptor stays
 * open, so the object keeps it until destruction.
 */
#include "platform/InstanceLock.h"

#include "platform/UserDefaults.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

InstanceLock::InstanceLock(const QString& folder)
    : path_(folder + QStringLiteral("/vendrigal.lock"))
{
    if (!UserDefaults::makeFolder(folder)) {
        error_ = QStringLiteral("could not create %1").arg(folder);
        return;
    }
    // O_CLOEXEC keeps programs started through exec from inheriting the descriptor, which would
    // prolong the lock.
    fd_ = ::open(QFile::encodeName(path_).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        state_ = State::held;
        return;
    }
    // Saved before close, which may overwrite errno.
    const int failure = errno;
    ::close(fd_);
    fd_ = -1;
    if (failure == EWOULDBLOCK)
        state_ = State::heldElsewhere;
    else
        error_ = QString::fromLocal8Bit(std::strerror(failure));
}

InstanceLock::~InstanceLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace platform
