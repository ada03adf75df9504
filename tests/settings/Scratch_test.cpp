/*
 * Saves pictures of the settings view and the sign-in window in a series of states as PNG files
 * under /tmp/shots; it asserts nothing, so the result has to be looked at. The scripted account
 * API holds each call until it is answered, which allows one picture while a call is open and
 * another after its answer. The steps build on one another, so their order matters.
 */
#include "SettingsViewTestFixture.h"
#include "settings/AccountCard.h"
#include "settings/BusyButton.h"
#include "settings/SmartAccountView.h"
#include "settings/SmartAccountViewModel.h"
#include "settings/SmartAccountWindowController.h"
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
namespace {
class Scratch : public testsupport::SettingsViewFixture {
protected:
    // Ten passes, because handling one event can queue another: an answered call, for one, resumes
    // its task on a later turn of the loop.
    void settle() { for (int i = 0; i < 10; ++i) QApplication::processEvents(); }
    void shot(QWidget* w, const QString& name) { settle(); w->grab().save("/tmp/shots/" + name + ".png"); }
};
SmartAccountInfo info()
{
    SmartAccountInfo d; d.email = "ann@example.com"; d.plan = "pro"; d.planName = "Smart Pro"; d.status = "active";
    d.usedCredits = 42; d.creditLimit = 100; d.nextResetAt = "2026-02-01T00:00:00Z";
    d.subscription = SmartAccountInfo::Subscription{"sub", "active", false, std::nullopt};
    return d;
}
}
TEST_F(Scratch, Shots)
{
    QDir().mkpath("/tmp/shots");
    open();
    view->resize(980, 720);
    for (SettingsSection s : SettingsSections::allCases()) {
        view->selectSection(s);
        shot(view.get(), QStringLiteral("s%1").arg(int(s)));
    }
    account.signIn("ann@example.com", "tok");
    view->selectSection(SettingsSection::account);
    settle();
    shot(view.get(), "account-loading");
    // pending() returns a list of its own, so finishing calls inside the loop does not disturb it.
    for (auto* c : account.api.pending()) c->answer(info());
    shot(view.get(), "account");
    view->accountCard()->changeEmailButton->click();
    view->accountCard()->sendCodeButton->click();
    account.api.lastCall().succeed();
    shot(view.get(), "account-form");
    view->selectSection(SettingsSection::billing);
    shot(view.get(), "billing");
    view->accountModel().loadSmartAccountInfo(true);
    account.api.lastCall().fail(SmartAccountAPIError::serverError(402, "x"));
    shot(view.get(), "billing-error");

    SmartAccountWindowController c(account.api, account.session);
    c.showWindow();
    shot(c.window(), "signin-signedin");
    c.viewModel.signOut();
    shot(c.window(), "signin-signedout");
    c.view()->emailField->setText("ann@example.com");
    c.viewModel.setEmail("ann@example.com");
    c.viewModel.requestOTP();
    // Taken before the code request is answered, which is what keeps the sending state on screen.
    shot(c.window(), "signin-sending");
    account.api.lastCall().answer(SmartOTPResponse{true, std::nullopt});
    c.viewModel.setOTPCode("12");
    c.viewModel.verifyOTP();
    account.api.lastCall().fail(SmartAccountAPIError::otpFailed("That code is not valid. Please check the code we sent and try again."));
    shot(c.window(), "signin-code-error");
}
