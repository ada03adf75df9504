#include "account/SmartAccountManager.h"

#include "secure/SecretServiceSecureStore.h"
#include "platform/storage/UserDefaults.h"
#include "support/QtTestPrinters.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <gtest/gtest.h>

using platform::UserDefaults;
using platform::fake::FakeSecretService;

namespace {

class SmartAccountManagerTest : public testing::Test {
protected:
    // The operations, run to their end.
    std::optional<QString> storedToken(const SmartAccountManager& m) { return QCoro::waitFor(m.storedToken()); }
    std::optional<QString> storedToken() { return storedToken(manager); }
    bool saveSession(const QString& email, const QString& token) { return QCoro::waitFor(manager.saveSession(email, token)); }
    bool signOut() { return QCoro::waitFor(manager.signOut()); }

    FakeSecretService& secrets() { return *environment.fakes.secrets; }
    std::optional<QByteArray> secretServiceItem()
    {
        return secrets().item("com.vendrigal.secure", "smartAccountToken");
    }

    testsupport::ScopedConfigDir config;
    testsupport::FakeEnvironment environment;
    testsupport::LogCapture log;
    SecretServiceSecureStore store;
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
    EXPECT_TRUE(saveSession("ann@example.com", "  tok-123\n"));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(secretServiceItem(), QByteArray("  tok-123\n"));
    EXPECT_EQ(UserDefaults::standard().string("SmartAccountEmail"), QString("ann@example.com"));
    EXPECT_EQ(storedToken(), QString("  tok-123\n"));
    EXPECT_EQ(manager.storedEmail(), QString("ann@example.com"));
    EXPECT_EQ(log.lines.last(), "[SmartAccount] Session saved for ann@example.com");
    for (const QString& line : log.lines)
        EXPECT_FALSE(line.contains("tok-123")) << line.toStdString();
}

TEST_F(SmartAccountManagerTest, SavingTheSameSessionAgainAnnouncesAgainWithoutRewritingTheToken)
{
    saveSession("ann@example.com", "tok");
    const int callsBefore = int(secrets().calls().size());
    saveSession("ann@example.com", "tok");
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(secrets().calls().size(), callsBefore);
}

TEST_F(SmartAccountManagerTest, UpdateEmailKeepsTheSessionState)
{
    manager.updateEmail("new@example.com");
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(log.lines.last(), "[SmartAccount] Email updated to new@example.com");
    EXPECT_EQ(manager.storedEmail(), QString("new@example.com"));
    EXPECT_EQ(storedToken(), std::nullopt);

    saveSession("ann@example.com", "tok");
    manager.updateEmail("other@example.com");
    EXPECT_EQ(storedToken(), QString("tok"));
    EXPECT_EQ(manager.storedEmail(), QString("other@example.com"));
}

TEST_F(SmartAccountManagerTest, SignOutClearsBothAlsoAfterARestart)
{
    saveSession("ann@example.com", "tok");
    signOut();
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(storedToken(), std::nullopt);
    EXPECT_EQ(manager.storedEmail(), std::nullopt);
    EXPECT_EQ(secretServiceItem(), std::nullopt);
    EXPECT_EQ(log.lines.last(), "[SmartAccount] Signed out");

    UserDefaults::resetAll();
    SecretServiceSecureStore restartedStore;
    SmartAccountManager restarted(restartedStore);
    EXPECT_EQ(storedToken(restarted), std::nullopt);
    EXPECT_EQ(restarted.storedEmail(), std::nullopt);
}

TEST_F(SmartAccountManagerTest, SignOutWithNothingStoredStillAnnouncesAndLogs)
{
    EXPECT_TRUE(signOut());
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(log.lines.last(), "[SmartAccount] Signed out");
    EXPECT_TRUE(log.lines.contains("[SecretService] DELETE: Successfully removed 'smartAccountToken' (or not found)."));
}

TEST_F(SmartAccountManagerTest, AFailedTokenSaveReportsItAndLeavesTheEarlierSessionAlone)
{
    ASSERT_TRUE(saveSession("ann@example.com", "tok"));
    secrets().failCalls(FakeSecretService::Call::store, 4, "Locked");
    EXPECT_FALSE(saveSession("bob@example.com", "tok-bob"));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(manager.storedEmail(), QString("ann@example.com"));
    EXPECT_EQ(storedToken(), QString("tok"));
    EXPECT_EQ(log.lines.last(), "[SmartAccount] Session not saved for bob@example.com: the token could not be stored");
    EXPECT_FALSE(log.lines.contains("[SmartAccount] Session saved for bob@example.com"));
}

TEST_F(SmartAccountManagerTest, AFailedTokenRemovalIsReportedButTheSessionStillEnds)
{
    ASSERT_TRUE(saveSession("ann@example.com", "tok"));
    secrets().failCalls(FakeSecretService::Call::remove, 9, "Denied");
    EXPECT_FALSE(signOut());
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(manager.storedEmail(), std::nullopt);
    EXPECT_EQ(storedToken(), std::nullopt);
    EXPECT_EQ(log.lines.last(), "[SmartAccount] Signed out");
}

TEST_F(SmartAccountManagerTest, TheChangeIsAnnouncedOnTheMainThreadOnceTheKeyringHasAnswered)
{
    secrets().holdCalls();
    QCoro::Task<bool> saving = manager.saveSession("ann@example.com", "tok");
    QDeadlineTimer deadline(5000);
    while (secrets().heldCallCount() == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(manager.storedEmail(), std::nullopt);

    QThread* announcedOn = nullptr;
    QObject::connect(&manager, &SmartAccountManager::sessionDidChange, [&] { announcedOn = QThread::currentThread(); });
    secrets().releaseCalls();
    EXPECT_TRUE(QCoro::waitFor(std::move(saving)));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(announcedOn, QCoreApplication::instance()->thread());
    EXPECT_EQ(manager.storedEmail(), QString("ann@example.com"));
}

TEST_F(SmartAccountManagerTest, SessionPersistsAcrossARestart)
{
    saveSession("ann@example.com", "tok");
    UserDefaults::resetAll();
    SecretServiceSecureStore restartedStore;
    SmartAccountManager restarted(restartedStore);
    EXPECT_EQ(storedToken(restarted), QString("tok"));
    EXPECT_EQ(restarted.storedEmail(), QString("ann@example.com"));
}
