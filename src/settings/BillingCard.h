#pragma once

#include "settings/SettingsCard.h"

class AccountErrorRow;
class AccountSectionModel;
class BusyButton;
class ProgressSpinner;
class QBoxLayout;
class QLabel;
class QPushButton;

// The Billing section's card: the plan's name, the account's address, then plan, status, credits and
// the next reset, and Manage Billing. Drawn from the model at every change; shown, it loads the account
// details unless they are held.
class BillingCard : public SettingsCard {
    Q_OBJECT

public:
    explicit BillingCard(AccountSectionModel& model, QWidget* parent = nullptr);

    QLabel* titleLabel = nullptr;
    QLabel* emailLabel = nullptr;
    ProgressSpinner* spinner = nullptr;
    QPushButton* refreshButton = nullptr;
    AccountErrorRow* errorRow = nullptr;
    QWidget* detailsArea = nullptr;
    // The values of the Plan, Status, Credits and Resets rows.
    QLabel* planValue = nullptr;
    QLabel* statusValue = nullptr;
    QLabel* creditsValue = nullptr;
    QLabel* resetsValue = nullptr;
    BusyButton* manageBillingButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeHeaderRow();
    QWidget* makeDetails();
    QLabel* addInfoRow(QBoxLayout* rows, const QString& label);
    void render();

    AccountSectionModel& model_;
};
