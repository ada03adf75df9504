#pragma once

#include "settings/account/AccountModelCard.h"

class AccountSectionModel;
class BusyButton;
class QLabel;
class QLineEdit;
class QPushButton;
class StatusDot;

// The Account section's card: whether a session is stored and for which address, Sign In or Refresh,
// the e-mail change form, Change Account and Sign Out. Drawn from the model at every change; shown, it
// loads the account details unless they are held.
class AccountCard : public AccountModelCard {
    Q_OBJECT

public:
    explicit AccountCard(AccountSectionModel& model, QWidget* parent = nullptr);

    // The parts, for tests and the screenshot run.
    QLabel* statusLabel = nullptr;
    QLabel* emailLabel = nullptr;
    QPushButton* signInButton = nullptr;
    QWidget* sessionArea = nullptr;
    QWidget* closedForm = nullptr;
    QPushButton* changeEmailButton = nullptr;
    QWidget* openForm = nullptr;
    QLineEdit* newEmailField = nullptr;
    BusyButton* sendCodeButton = nullptr;
    QWidget* codeRow = nullptr;
    QLineEdit* codeField = nullptr;
    BusyButton* updateEmailButton = nullptr;
    QPushButton* cancelChangeButton = nullptr;
    QPushButton* changeAccountButton = nullptr;
    QPushButton* signOutButton = nullptr;

private:
    QLayout* makeStatusTexts();
    QWidget* makeEmailChange();
    QWidget* makeSessionRow();
    void render() override;

    StatusDot* statusDot_ = nullptr;
};
