// The secure store against a real Secret Service. Needs a D-Bus session with an unlocked keyring, as the
// session script provides; without a session bus the tests are skipped.
#include "secure/SecretServiceSecureStore.h"
#include "platform/Platform.h"
#include "platform/libsecret/LibsecretService.h"
#include "support/QtTestPrinters.h"
#include "support/TestEnvironment.h"

#include <QProcess>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

// The -1 default is what secretTool() hands back when the program could not be started, so it
// can't be mistaken for the 0 of a successful run.
struct ToolResult {
    int exitCode = -1;
    QString output;
};

// Runs one command to its end and blocks the test meanwhile: up to 5 seconds for the start and 15
// for the finish. The input goes to the tool's standard input, which is how "store" receives the
// secret without showing it among the arguments.
ToolResult secretTool(const QStringList& arguments, const QByteArray& input = {})
{
    QProcess process;
    // secret-tool prints the secret on standard output and the attributes on standard error.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("secret-tool"), arguments);
    if (!process.waitForStarted(5000))
        return {};
    process.write(input);
    // "store" reads the secret until end of input, so the channel has to be closed after the write
    // or the tool would keep waiting.
    process.closeWriteChannel();
    process.waitForFinished(15000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput())};
}

class SecureStoreSecretServiceTest : public testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp at once, so nothing is saved or installed in that case.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "no D-Bus session: run inside the session script";
        saved_ = platform::Platform::current();
        // A copy of the current platform in which only the secrets service is replaced; everything
        // else stays as the test program set it up.
        platform::Platform real = saved_;
        real.secrets = std::make_shared<platform::libsecret::LibsecretService>();
        platform::Platform::install(real);
    }
    void TearDown() override
    {
        // TearDown also runs after a skip, when saved_ was never filled. The check on clock keeps
        // that empty platform from being installed.
        if (saved_.clock)
            platform::Platform::install(saved_);
    }
    // Tests compare this output with the secret as a whole. Since both channels are merged, a
    // message on standard error would also break the match.
    ToolResult lookup() { return secretTool({"lookup", "service", "com.vendrigal.secure", "account", key}); }
    // Prints the matching items with their attributes.
    ToolResult search() { return secretTool({"search", "--all", "service", "com.vendrigal.secure", "account", key}); }
    // Looks only at the lines captured so far, so call it after the last store operation of a
    // test.
    void expectSecretNeverLogged(const QString& secret)
    {
        for (const QString& line : log.lines)
            EXPECT_FALSE(line.contains(secret)) << line.toStdString();
    }

    // GoogleTest builds a new fixture for each test, so each gets its own random key and items
    // left in the keyring by an earlier run can't match.
    const QString key = QStringLiteral("e2e-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    testsupport::LogCapture log;

private:
    platform::Platform saved_;
};

} // namespace

TEST_F(SecureStoreSecretServiceTest, SaveReadUpdateDeleteAreSeenByTheKeyring)
{
    const QString first = QStringLiteral("first-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Spaces, a two-byte letter and a character outside the 16-bit range (four bytes in UTF-8)
    // check that the text survives the conversion both ways.
    const QString second = QStringLiteral("second \u00E9 \U0001F511 ") + QUuid::createUuid().toString();
    {
        SecretServiceSecureStore store;
        EXPECT_EQ(QCoro::waitFor(store.read(key)), std::nullopt);
        EXPECT_TRUE(log.lines.contains(QStringLiteral("[SecretService] ACCESS: Item '%1' not found.").arg(key)))
            << log.lines.join('\n').toStdString();

        EXPECT_TRUE(QCoro::waitFor(store.save(first, key)));
        EXPECT_TRUE(log.lines.contains(QStringLiteral("[SecretService] ADD: Successfully added '%1'.").arg(key)))
            << log.lines.join('\n').toStdString();
        EXPECT_EQ(QCoro::waitFor(store.read(key)), first);
        // Asks the keyring from a separate process, so a value held only in the store's memory
        // would not pass.
        EXPECT_EQ(lookup().output, first);
        const ToolResult found = search();
        EXPECT_EQ(found.exitCode, 0);
        EXPECT_TRUE(found.output.contains(QStringLiteral("attribute.account = ") + key)) << found.output.toStdString();
        EXPECT_TRUE(found.output.contains(QStringLiteral("attribute.service = com.vendrigal.secure")));
    }
    {
        // A new run reads the item from the keyring.
        SecretServiceSecureStore store;
        EXPECT_EQ(QCoro::waitFor(store.read(key)), first);
        EXPECT_TRUE(log.lines.contains(QStringLiteral("[SecretService] ACCESS: Successfully retrieved '%1'.").arg(key)));

        // The item exists with a different value, so this save has to take the update path, not
        // the add path.
        EXPECT_TRUE(QCoro::waitFor(store.save(second, key)));
        EXPECT_TRUE(log.lines.contains(QStringLiteral("[SecretService] UPDATE: Successfully updated '%1'.").arg(key)));
        EXPECT_EQ(lookup().output, second);

        EXPECT_TRUE(QCoro::waitFor(store.deleteValue(key)));
        EXPECT_EQ(log.lines.last(), QStringLiteral("[SecretService] DELETE: Successfully removed '%1' (or not found).").arg(key));
        EXPECT_EQ(QCoro::waitFor(store.read(key)), std::nullopt);
        EXPECT_NE(lookup().exitCode, 0);
        EXPECT_FALSE(search().output.contains(key));
    }
    SecretServiceSecureStore store;
    EXPECT_EQ(QCoro::waitFor(store.read(key)), std::nullopt);
    expectSecretNeverLogged(first);
    // Only the plain prefix is searched for, so a log line with the value cut short or its other
    // characters escaped is still caught.
    expectSecretNeverLogged(QStringLiteral("second"));
}

TEST_F(SecureStoreSecretServiceTest, AnItemMadeByAnotherToolIsFoundAndDeleteOfNothingSucceeds)
{
    const QString secret = QStringLiteral("from-secret-tool-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Uses the same service and account attributes as lookup(), so the item is one the store can
    // find although another program made it.
    ASSERT_EQ(secretTool({"store", "--label=e2e", "service", "com.vendrigal.secure", "account", key}, secret.toUtf8())
                  .exitCode,
              0);
    {
        // Saving the value the keyring already holds writes nothing.
        SecretServiceSecureStore store;
        // This store has read nothing yet, so the match has to come from what the keyring holds.
        EXPECT_TRUE(QCoro::waitFor(store.save(secret, key)));
        EXPECT_EQ(log.lines.last(),
                  QStringLiteral("[SecretService] SAVE: Value for '%1' matches current state. Skipping write.").arg(key));
    }
    SecretServiceSecureStore store;
    EXPECT_EQ(QCoro::waitFor(store.read(key)), secret);
    EXPECT_TRUE(QCoro::waitFor(store.deleteValue(key)));
    // The second delete finds no item and must still report success, with the same log line as the
    // first.
    EXPECT_TRUE(QCoro::waitFor(store.deleteValue(key)));
    EXPECT_EQ(log.lines.last(), QStringLiteral("[SecretService] DELETE: Successfully removed '%1' (or not found).").arg(key));
    EXPECT_NE(lookup().exitCode, 0);
    expectSecretNeverLogged(secret);
}
