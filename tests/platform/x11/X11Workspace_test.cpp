/*
 * Checks that an application is found through PATH by its executable, and that only web addresses
 * are opened.
 */
#include "platform/x11/X11Workspace.h"

#include "support/TestEnvironment.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(X11Workspace, FindsAnApplicationByItsExecutableOnThePath)
{
    QTemporaryDir bin;
    const QString chrome = bin.path() + "/google-chrome";
    QFile file(chrome);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    testsupport::ScopedEnv env;
    // PATH holds only the temporary directory, so the browsers installed on the machine running
    // the test do not decide the result.
    env.set("PATH", bin.path().toLocal8Bit());
    platform::x11::X11Workspace workspace;
    EXPECT_EQ(workspace.applicationLocation("com.google.Chrome"), chrome);
    EXPECT_FALSE(workspace.applicationLocation("org.mozilla.firefox"));
    EXPECT_FALSE(workspace.applicationLocation("com.example.Unknown"));
}

TEST(X11Workspace, OpensOnlyWebAddresses)
{
    platform::x11::X11Workspace workspace;
    testsupport::LogCapture log;
    // The last address has an accepted scheme but no host, and is refused as well.
    for (const char* address : {"file:///etc/passwd", "javascript:alert(1)", "mailto:a@b.c", "ftp://example.com/x", "https://"}) {
        EXPECT_FALSE(workspace.open(QUrl(address))) << address;
        EXPECT_FALSE(workspace.open(QUrl(address), "/bin/true")) << address;
    }
    // Five addresses, each tried without and with an application, leave one log line per refusal.
    EXPECT_EQ(log.lines.size(), 10);
    EXPECT_TRUE(log.lines[0].startsWith("[Workspace] refused to open an address that is not http or https: "));
}
