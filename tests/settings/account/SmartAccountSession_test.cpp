/*
 * Checks the session object's own copy of the token and e-mail against the keyring and the
 * defaults behind it. Signing in or out changes the copy and its generation, a number by which
 * other code can tell that an earlier session is over, while stored values may follow later.
 */
#include "settings/SettingsViewTestFixture.h"

using testsupport::eventually;

namespace {

// The account is declared last, so the fake environment exists before it and outlives it.
class SmartAccountSessionTest : public ::testing::Test {
protected:
    testsupport::ScopedConfigDir config;
    testsupport::FakeEnvironment env;
    testsupport::LogCapture log;
    testsupport::AccountTestBed account;
};

} // namespace

TEST_F(SmartAccountSessionTest, TheCopyFollowsEveryChangeAndOnlyANewTokenIsANewSession)
{
    SmartAccountSession& session = account.session;
    ASSERT_TRUE(eventually([&] { return session.isLoaded(); }));
    EXPECT_FALSE(session.isSignedIn());

    account.signIn("ann@example.com", "tok-ann");
    EXPECT_EQ(session.token(), QString("tok-ann"));
    EXPECT_EQ(session.email(), QString("ann@example.com"));
    const quint64 ann = session.generation();

    // The same session saved again, and an e-mail change, keep the generation; the copy is read again.
    account.signIn("ann@example.com", "tok-ann");
    // Taken after the repeated sign-in, so the wait below sees a reading that came later.
    const int readings = account.readings;
    session.updateEmail("ann.new@example.com");
    ASSERT_TRUE(eventually([&] { return account.readings > readings; }));
    EXPECT_EQ(session.generation(), ann);
    EXPECT_EQ(session.email(), QString("ann.new@example.com"));

    // A sign-out ends the session at once; the keyring follows.
    session.signOut();
    EXPECT_FALSE(session.isSignedIn());
    EXPECT_GT(session.generation(), ann);
    ASSERT_TRUE(eventually([&] { return !env.fakes.secrets->item("com.vendrigal.secure", "smartAccountToken"); }));
    EXPECT_TRUE(eventually([&] { return !session.email(); }));
}

TEST_F(SmartAccountSessionTest, AFailedSaveChangesNothing)
{
    ASSERT_TRUE(eventually([&] { return account.session.isLoaded(); }));
    env.fakes.secrets->failCalls(platform::fake::FakeSecretService::Call::store, 4, "locked");
    const quint64 before = account.session.generation();
    // waitFor() runs the event loop until the save has finished, so the checks below see its final
    // outcome.
    EXPECT_FALSE(QCoro::waitFor(account.session.saveSession("ann@example.com", "tok")));
    EXPECT_FALSE(account.session.isSignedIn());
    EXPECT_EQ(account.session.generation(), before);
}
