#pragma once

#include "settings/account/AccountModelCard.h"

class AccountSectionModel;
class BusyButton;
class QBoxLayout;
class QLabel;
class QPushButton;

// The Billing section's card: the plan's name, the account's address, then plan, status, credits and
// the next reset, and Manage Billing. Drawn from the model at every change; shown, it loads the account
// details unless they are held.
class BillingCard : public AccountModelCard {
    Q_OBJECT

public:
    explicit BillingCard(AccountSectionModel& model, QWidget* parent = nullptr);

    QLabel* titleLabel = nullptr;
    QLabel* emailLabel = nullptr;
    QWidget* detailsArea = nullptr;
    // The values of the Plan, Status, Credits and Resets rows.
    QLabel* planValue = nullptr;
    QLabel* statusValue = nullptr;
    QLabel* creditsValue = nullptr;
    QLabel* resetsValue = nullptr;
    BusyButton* manageBillingButton = nullptr;

private:
    QLayout* makeHeaderTexts();
    QWidget* makeDetails();
    QLabel* addInfoRow(QBoxLayout* rows, const QString& label);
    void render() override;
};
