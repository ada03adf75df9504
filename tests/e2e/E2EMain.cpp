// The main of the end-to-end program: a QApplication on the session's real X display, with the
// program's X11 facilities installed, so tests can drive the desktop and the real binary.
#include "platform/x11/X11Platform.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests (CTest's discovery) needs no display.
    if (testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        fprintf(stderr, "The end-to-end tests need an X display: run them through scripts/session.sh\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    platform::Platform::install(platform::x11::makeX11Platform());
    return RUN_ALL_TESTS();
}
