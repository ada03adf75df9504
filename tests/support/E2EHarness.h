#pragma once

#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <csignal>
#include <functional>
#include <optional>

// The end-to-end tests' harness: waiting for a condition, running helper programs (xclip for the
// clipboard; Desktop.h has the user's keys and mouse), and the real program as a child process.
namespace e2e {

// Pumps the event loop until the condition holds or the time is up.
using testsupport::waitUntil;

// Runs a program and waits for it; its exit code.
inline int run(const QString& program, const QStringList& arguments)
{
    return QProcess::execute(program, arguments);
}

// Runs a program and waits for it; what it printed, trimmed.
inline QString output(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(5000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Sends one raw HTTP request to a local port, as a local program would (no browser headers), and gives
// back everything that came back until the server closed or went quiet for 3 s.
inline QByteArray sendRaw(quint16 port, const QByteArray& request)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(3000))
        return {};
    socket.write(request);
    QByteArray reply;
    while (socket.waitForReadyRead(3000))
        reply += socket.readAll();
    return reply + socket.readAll();
}

// The clipboard's text as another client reads it; none when it holds no text.
inline std::optional<QString> clipboardText()
{
    QProcess process;
    process.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
    process.waitForFinished(3000);
    if (process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The real vendrigal binary, started on the session's display with a private settings folder.
// Its stdout is collected line by line.
class VendrigalProcess {
public:
    explicit VendrigalProcess(QString configDir = {})
        : configDir_(configDir.isEmpty() ? ownConfig_.path() : std::move(configDir))
    {
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] { readLines(); });
    }
    ~VendrigalProcess()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }

    QString configDir() const { return configDir_; }
    QProcessEnvironment& environment() { return environment_; }

    // Starts the program on Qt's platform plugin of that name (the session's X display by default).
    void start(const QString& qtPlatform = QStringLiteral("xcb"))
    {
        environment_.insert("VENDRIGAL_CONFIG_DIR", configDir_);
        environment_.insert("QT_QPA_PLATFORM", qtPlatform);
        process_.setProcessEnvironment(environment_);
        process_.start(QStringLiteral(VENDRIGAL_BINARY), {});
        process_.waitForStarted(5000);
    }

    bool waitForLine(const QString& line, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        return waitUntil([&] { return lines_.contains(line); }, timeout);
    }
    bool waitForLineStartingWith(const QString& prefix, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        return waitUntil([&] { return !linesStartingWith(prefix).isEmpty(); }, timeout);
    }
    QStringList linesStartingWith(const QString& prefix) const
    {
        QStringList found;
        for (const QString& line : lines_)
            if (line.startsWith(prefix))
                found.append(line);
        return found;
    }

    // Sends SIGTERM and waits for the exit; returns the exit code, or -1 when it did not end normally.
    int terminate(std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        // Once the program has ended there is no id: kill(0) would end the test's whole process group.
        if (const qint64 pid = process_.processId(); pid > 0)
            ::kill(static_cast<pid_t>(pid), SIGTERM);
        return waitForExit(timeout);
    }
    int waitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        waitUntil([&] { return process_.state() == QProcess::NotRunning; }, timeout);
        readLines();
        if (process_.state() != QProcess::NotRunning || process_.exitStatus() != QProcess::NormalExit)
            return -1;
        return process_.exitCode();
    }

    qint64 pid() const { return process_.processId(); }
    const QStringList& lines() const { return lines_; }
    QString standardError() { return QString::fromUtf8(process_.readAllStandardError()); }

private:
    void readLines()
    {
        buffer_ += process_.readAllStandardOutput();
        qsizetype end = 0;
        while ((end = buffer_.indexOf('\n')) >= 0) {
            lines_.append(QString::fromUtf8(buffer_.left(end)));
            buffer_.remove(0, end + 1);
        }
    }

    QTemporaryDir ownConfig_;
    QString configDir_;
    QProcessEnvironment environment_ = QProcessEnvironment::systemEnvironment();
    QProcess process_;
    QByteArray buffer_;
    QStringList lines_;
};

} // namespace e2e
