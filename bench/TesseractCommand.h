#pragma once

// The plain `tesseract` command on an image file: its text and its time, the figure the snips are
// measured beside.
#include <QElapsedTimer>
#include <QProcess>
#include <QString>

namespace tesseractcommand {

struct Reading {
    QString text;
    // 0 when the command failed or did not finish.
    double seconds = 0;
};

// The command's reading of the file; with `oneThread`, without its helper threads (OMP_THREAD_LIMIT=1).
inline Reading read(const QString& path, bool oneThread)
{
    QProcess tesseract;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (oneThread)
        environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    else
        environment.remove(QStringLiteral("OMP_THREAD_LIMIT"));
    tesseract.setProcessEnvironment(environment);
    QElapsedTimer timer;
    timer.start();
    tesseract.start(QStringLiteral("tesseract"), {path, QStringLiteral("stdout")});
    if (!tesseract.waitForFinished(120000)) {
        tesseract.kill();
        tesseract.waitForFinished();
        return {};
    }
    if (tesseract.exitStatus() != QProcess::NormalExit || tesseract.exitCode() != 0)
        return {};
    return {QString::fromUtf8(tesseract.readAllStandardOutput()), double(timer.elapsed()) / 1000.0};
}

} // namespace tesseractcommand
