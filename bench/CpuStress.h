#pragma once

// `stress-ng --cpu N` beside a benchmark, so that its figures can be taken again on a loaded machine.
// stress-ng runs in a process group of its own; the object ends the group (killed, then waited for until
// none of its processes is left) when it goes, and the kernel kills stress-ng when the benchmark dies
// first (stress-ng's own workers follow their parent out).
#include <QDeadlineTimer>
#include <QStandardPaths>
#include <QString>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace cpustress {

class CpuStress {
public:
    // Starts `workers` busy workers and waits a second for them to be busy; none, with the reason in
    // `error`, when stress-ng is missing or does not start.
    static std::unique_ptr<CpuStress> start(int workers, QString& error)
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("stress-ng"));
        if (program.isEmpty()) {
            error = QStringLiteral("stress-ng is not installed (apt-get install stress-ng)");
            return nullptr;
        }
        const std::string path = program.toStdString();
        const std::string count = std::to_string(workers);
        const char* const argv[] = {path.c_str(), "--cpu", count.c_str(), "--quiet", nullptr};
        const pid_t parent = getpid();
        const pid_t pid = fork();
        if (pid < 0) {
            error = QStringLiteral("could not start stress-ng: %1").arg(QString::fromLocal8Bit(strerror(errno)));
            return nullptr;
        }
        if (pid == 0) {
            // Only async-signal-safe calls between fork and exec.
            setpgid(0, 0);
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent)
                _exit(126);
            execv(argv[0], const_cast<char* const*>(argv));
            _exit(127);
        }
        setpgid(pid, pid);
        std::unique_ptr<CpuStress> stress(new CpuStress(pid));
        QThread::sleep(1);
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            stress->pid_ = 0;
            error = QStringLiteral("stress-ng ended at once (status %1)").arg(status);
            return nullptr;
        }
        return stress;
    }

    ~CpuStress() { stop(); }

    CpuStress(const CpuStress&) = delete;
    CpuStress& operator=(const CpuStress&) = delete;

    // Kills the group and waits until none of it is left (at most 10 s for the workers stress-ng made).
    void stop()
    {
        if (pid_ <= 0)
            return;
        kill(-pid_, SIGKILL);
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        const QDeadlineTimer deadline(10000);
        while (kill(-pid_, 0) == 0 && !deadline.hasExpired()) {
            kill(-pid_, SIGKILL);
            QThread::msleep(20);
        }
        pid_ = 0;
    }

private:
    explicit CpuStress(pid_t pid)
        : pid_(pid)
    {
    }

    pid_t pid_ = 0;
};

} // namespace cpustress
