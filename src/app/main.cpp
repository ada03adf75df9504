#include "app/AppDelegate.h"
#include "platform/Platform.h"
#include "platform/TerminationSignals.h"
#include "platform/x11/X11Platform.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vendrigal"));
    QApplication::setQuitOnLastWindowClosed(false);
    platform::Platform::install(platform::x11::makeX11Platform());

    AppDelegate delegate;
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::applicationWillTerminate);
    platform::TerminationSignals::install([] { QCoreApplication::quit(); });
    QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);
    return app.exec();
}
