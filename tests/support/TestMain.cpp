// The main of every unit-test program: an offscreen application on the recording fake platform.
#include "platform/fake/FakePlatform.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::fake::FakePlatform().install();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
