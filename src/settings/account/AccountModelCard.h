#pragma once

#include "settings/widgets/SettingsCard.h"

class AccountErrorRow;
class AccountSectionModel;
class ProgressSpinner;
class QPushButton;

// A card of the account's sections (Account, Billing): drawn from the model at every change; shown, it
// loads the account details unless they are held. It opens with a header row (the card's texts, then
// the spinner, Refresh and any further button) and the row of the model's error below it.
class AccountModelCard : public SettingsCard {
    Q_OBJECT

public:
    ProgressSpinner* spinner = nullptr;
    QPushButton* refreshButton = nullptr;
    AccountErrorRow* errorRow = nullptr;

protected:
    AccountModelCard(AccountSectionModel& model, QWidget* parent);

    // Adds the header row and the error row to the card's content.
    void addHeader(QLayout* texts, QWidget* lastButton = nullptr);
    // Draws the card now and at every change of the model: the last step of a card's constructor.
    void followModel();
    // The header's part of drawing: the spinner while loading, Refresh when signed in, the error.
    void renderHeader(bool signedIn);
    virtual void render() = 0;

    void showEvent(QShowEvent* event) override;

    AccountSectionModel& model_;
};
