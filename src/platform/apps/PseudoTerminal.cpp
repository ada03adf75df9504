#include "platform/apps/PseudoTerminal.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace platform::PseudoTerminal {

bool masterHeldBy(qint64 pid)
{
    if (pid <= 0)
        return false;
    // Every open of the multiplexer /dev/ptmx (or its devpts twin) is the master of a new pseudo-terminal.
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(pid));
    const QStringList entries
        = descriptors.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        const QString target = QFile::symLinkTarget(descriptors.filePath(entry));
        if (target == QLatin1String("/dev/ptmx") || target == QLatin1String("/dev/pts/ptmx"))
            return true;
    }
    return false;
}

} // namespace platform::PseudoTerminal
