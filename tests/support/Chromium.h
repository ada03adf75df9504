#pragma once

// Chromium for end-to-end tests, on a fresh profile, killed when the test ends: headless for pages that
// only run their scripts, or as a window on the session's display that the user's keys and clicks reach.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace e2e {

class Chromium {
public:
    enum class Mode { headless, window };

    static constexpr const char* program = "/usr/bin/chromium";

    explicit Chromium(const QString& url, Mode mode = Mode::headless)
    {
        QStringList arguments = {"--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                                 "--user-data-dir=" + profile_.path()};
        if (mode == Mode::headless)
            arguments.prepend("--headless");
        else
            arguments << "--test-type" << "--no-default-browser-check" << "--disable-features=Translate"
                      << "--password-store=basic" << "--window-position=40,40" << "--window-size=900,640";
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(QString::fromLatin1(program), arguments << url);
        process_.waitForStarted(10000);
    }
    ~Chromium()
    {
        process_.kill();
        process_.waitForFinished(5000);
    }
    QByteArray output() { return process_.readAll(); }

private:
    QTemporaryDir profile_;
    QProcess process_;
};

} // namespace e2e
