#pragma once

#include "settings/SettingsCard.h"

class AccountErrorRow;
class AccountSectionModel;
class BusyButton;
class ProgressSpinner;
class QLabel;
class QLineEdit;
class QPushButton;
class StatusDot;

// The Account section's card: whether a session is stored and for which address, Sign In or Refresh,
// the e-mail change form, Change Account and Sign Out. Drawn from the model at every change; shown, it
// loads the account details unless they are held.
class AccountCard : public SettingsCard {
    Q_OBJECT

public:
    explicit AccountCard(AccountSectionModel& model, QWidget* parent = nullptr);

    // The parts, for tests and the screenshot run.
    QLabel* statusLabel = nullptr;
    QLabel* emailLabel = nullptr;
    ProgressSpinner* spinner = nullptr;
    QPushButton* refreshButton = nullptr;
    QPushButton* signInButton = nullptr;
    AccountErrorRow* errorRow = nullptr;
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

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeStatusRow();
    QWidget* makeEmailChange();
    QWidget* makeSessionRow();
    void render();

    AccountSectionModel& model_;
    StatusDot* statusDot_ = nullptr;
};
