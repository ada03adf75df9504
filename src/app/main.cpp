#include "app/AppDelegate.h"
#include "app/AppParts.h"
#include "app/ColourEmojiFallback.h"
#include "platform/runtime/InstanceLock.h"
#include "platform/runtime/Log.h"
#include "platform/Platform.h"
#include "platform/runtime/TerminationSignals.h"
#include "platform/storage/UserDefaults.h"
#include "platform/x11/X11Platform.h"
#include "sources/pages/PageWorkPool.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    // One instance per settings folder: a second one would overwrite the first one's settings.
    const platform::InstanceLock instance(platform::UserDefaults::configDirectory());
    if (instance.state() == platform::InstanceLock::State::heldElsewhere) {
        platform::Log::line(QStringLiteral("[AppDelegate] Vendrigal is already running for %1; this copy quits")
                                .arg(platform::UserDefaults::configDirectory()));
        return 0;
    }
    if (instance.state() == platform::InstanceLock::State::unavailable)
        platform::Log::line(QStringLiteral("[AppDelegate] could not take the instance lock %1: %2")
                                .arg(instance.filePath(), instance.error()));

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vendrigal"));
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setFont(ColourEmojiFallback::apply(QApplication::font()));
    platform::Platform::install(platform::x11::makeX11Platform());

    AppDelegate delegate;
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::shutDown);
    platform::TerminationSignals::install([] { QCoreApplication::quit(); });
    QTimer::singleShot(0, &delegate, &AppDelegate::launch);
    const int status = app.exec();
    // The text recognizer goes now, while the recognition library's own caches still stand: left to the
    // end of the program it would go after them, and what they hold for it would be lost.
    platform::Platform::current().textRecognizer.reset();
    // Settings are written in the background: nothing changed before the end may be lost.
    platform::UserDefaults::flushAll();
    // A page still being read is not waited for: its thread would go on using what the program's end
    // tears down, so the process ends here, its settings written.
    if (delegate.parts().pages().isBusy()) {
        platform::Log::line(QStringLiteral("[AppDelegate] quitting while a page is still being read"));
        std::fflush(stdout);
        std::_Exit(status);
    }
    return status;
}
