#include "platform/capture/ToolRegionCapture.h"

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>

namespace platform {

namespace {

class ToolProcess final : public RegionCaptureProcess {
public:
    ToolProcess(const QString& program, QStringList arguments)
    {
        process_.setProgram(program);
        process_.setArguments(std::move(arguments));
        // The tool's complaints go to the program's error output; its standard output is of no use and is
        // dropped as it comes, so it never reaches the program's log.
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, &process_,
                         [this] { process_.readAllStandardOutput(); });
        // The tool holds the pointer and keyboard while it runs: it must never outlive the program.
        process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    }

    // A tool still running is killed by the QProcess; its exit is no longer reported.
    ~ToolProcess() override { QObject::disconnect(&process_, nullptr, nullptr, nullptr); }

    void start(ExitHandler onExit, LaunchFailureHandler onLaunchFailed) override
    {
        QObject::connect(&process_, &QProcess::finished, &process_,
                         [onExit](int exitCode, QProcess::ExitStatus status) {
                             onExit(status == QProcess::NormalExit ? exitCode : -1);
                         });
        QObject::connect(&process_, &QProcess::errorOccurred, &process_,
                         [this, onLaunchFailed](QProcess::ProcessError error) {
                             if (error == QProcess::FailedToStart)
                                 onLaunchFailed(process_.errorString());
                         });
        process_.start(QIODevice::ReadOnly);
    }

    void terminate() override
    {
        if (process_.state() != QProcess::NotRunning)
            process_.terminate();
    }

private:
    QProcess process_;
};

} // namespace

ToolRegionCapture::ToolRegionCapture(QString program, QStringList arguments)
    : program_(std::move(program))
    , arguments_(std::move(arguments))
{
}

std::shared_ptr<ToolRegionCapture> ToolRegionCapture::fromEnvironment()
{
    const QString tool = qEnvironmentVariable("VENDRIGAL_CAPTURE_TOOL");
    if (!tool.isEmpty())
        return std::make_shared<ToolRegionCapture>(tool, QStringList());
    return std::make_shared<ToolRegionCapture>(QStringLiteral("maim"),
                                               QStringList{QStringLiteral("--select"), QStringLiteral("--hidecursor")});
}

std::unique_ptr<RegionCaptureProcess> ToolRegionCapture::prepare(const QString& outputPath)
{
    return std::make_unique<ToolProcess>(program_, arguments_ + QStringList{outputPath});
}

} // namespace platform
