#include "account/SmartAccountManager.h"

#include "app/secure/KeychainSecureStore.h"
#include "platform/UserDefaults.h"
#include "support/QtTestPrinters.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using platform::UserDefaults;
using platform::fake::FakeSecretService;

namespace {

class SmartAccountManagerTest : public testing::Test {
protected:
    FakeSecretService& secrets() { return *environment.fakes.secrets; }
    std::optional<QByteArray> keychainToken() { return secrets().item("com.vendrigal.secure", "smartAccountToken"); }

    testsupport::ScopedConfigDir config;
    testsupport::FakeEnvironment environment;
    testsupport::LogCapture log;
    KeychainSecureStore store;
    SmartAccountManager manager{store};
    // Counts the session notifications.
    struct Counter {
        explicit Counter(SmartAccountManager& manager)
        {
            QObject::connect(&manager, &SmartAccountManager::sessionDidChange, [this] { ++value; });
        }
        int count() const { return value; }
        int value = 0;
    } changes{manager};
};

} // namespace

TEST_F(SmartAccountManagerTest, SaveSessionStoresBothValuesAnnouncesAndLogsWithoutTheToken)
{
    EXPECT_EQ(QString(SmartAccountManager::sessionDidChangeNotification), "VendrigalSmartAccountSessionDidChange");
    manager.saveSession("ann@example.com", "  tok-123\n");
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(keychainToken(), QByteArray("  tok-123\n"));
    EXPECT_EQ(UserDefaults::standard().string("SmartAccountEmail"), QString("ann@example.com"));
    EXPECT_EQ(manager.storedToken(), QString("  tok-123\n"));
    EXPECT_EQ(manager.storedEmail(), QString("ann@example.com"));
    EXPECT_EQ(log.lines.last(), "[SmartAccount] Session saved for ann@example.com");
    for (const QString& line : log.lines)
        EXPECT_FALSE(line.contains("tok-123")) << line.toStdString();
}

TEST_F(SmartAccountManagerTest, SavingTheSameSessionAgainAnnouncesAgainWithoutRewritingTheToken)
{
    manager.saveSession("ann@example.com", "tok");
    const int callsBefore = int(secrets().calls().size());
    manager.saveSession("ann@example.com", "tok");
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(secrets().calls().size(), callsBefore);
}

TEST_F(SmartAccountManagerTest, UpdateEmailKeepsTheSessionState)
{
    manager.updateEmail("new@example.com");
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(log.lines.last(), "[SmartAccount] Email updated to new@example.com");
    EXPECT_EQ(manager.storedEmail(), QString("new@example.com"));
    EXPECT_EQ(manager.storedToken(), std::nullopt);

    manager.saveSession("ann@example.com", "tok");
    manager.updateEmail("other@example.com");
    EXPECT_EQ(manager.storedToken(), QString("tok"));
    EXPECT_EQ(manager.storedEmail(), QString("other@example.com"));
}

TEST_F(SmartAccountManagerTest, SignOutClearsBothAlsoAfterARestart)
{
    manager.saveSession("ann@example.com", "tok");
    manager.signOut();
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(manager.storedToken(), std::nullopt);
    EXPECT_EQ(manager.storedEmail(), std::nullopt);
    EXPECT_EQ(keychainToken(), std::nullopt);
    EXPECT_EQ(log.lines.last(), "[SmartAccount] Signed out");

    UserDefaults::resetAll();
    KeychainSecureStore restartedStore;
    SmartAccountManager restarted(restartedStore);
    EXPECT_EQ(restarted.storedToken(), std::nullopt);
    EXPECT_EQ(restarted.storedEmail(), std::nullopt);
}

TEST_F(SmartAccountManagerTest, SignOutWithNothingStoredStillAnnouncesAndLogs)
{
    manager.signOut();
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(log.lines.last(), "[SmartAccount] Signed out");
    EXPECT_TRUE(log.lines.contains("[Keychain] DELETE: Successfully removed 'smartAccountToken' (or not found)."));
}

TEST_F(SmartAccountManagerTest, AFailedTokenSaveStillStoresTheEmailAndAnnounces)
{
    secrets().failCalls(FakeSecretService::Call::store, 4, "Locked");
    manager.saveSession("ann@example.com", "tok");
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(manager.storedEmail(), QString("ann@example.com"));
    EXPECT_EQ(manager.storedToken(), std::nullopt);
    EXPECT_EQ(log.lines.last(), "[SmartAccount] Session saved for ann@example.com");
}

TEST_F(SmartAccountManagerTest, SessionPersistsAcrossARestart)
{
    manager.saveSession("ann@example.com", "tok");
    UserDefaults::resetAll();
    KeychainSecureStore restartedStore;
    SmartAccountManager restarted(restartedStore);
    EXPECT_EQ(restarted.storedToken(), QString("tok"));
    EXPECT_EQ(restarted.storedEmail(), QString("ann@example.com"));
}
