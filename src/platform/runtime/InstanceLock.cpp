#include "platform/runtime/InstanceLock.h"

#include "platform/storage/UserDefaults.h"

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
    // The folder itself is locked: a lock file can be deleted under the holder, and a second copy
    // would then lock a new one. The file is locked too, for copies of versions that lock only it.
    folderFd_ = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    fd_ = ::open(QFile::encodeName(path_).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (folderFd_ < 0 || fd_ < 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        release();
        return;
    }
    if (::flock(folderFd_, LOCK_EX | LOCK_NB) == 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        state_ = State::held;
        return;
    }
    const int failure = errno;
    release();
    if (failure == EWOULDBLOCK)
        state_ = State::heldElsewhere;
    else
        error_ = QString::fromLocal8Bit(std::strerror(failure));
}

InstanceLock::~InstanceLock()
{
    release();
}

void InstanceLock::release()
{
    for (int* fd : {&fd_, &folderFd_}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

} // namespace platform
