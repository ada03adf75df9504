/*
 * Supplies the header, the error row and the model connection that account cards share. A derived
 * constructor calls addHeader() first and followModel() last, since drawing relies on the widgets
 * made before it.
 */
#include "settings/account/AccountModelCard.h"

#include "settings/account/AccountErrorRow.h"
#include "settings/account/AccountSectionModel.h"
#include "settings/widgets/ProgressSpinner.h"
#include "settings/widgets/SettingsStyle.h"

#include <QHBoxLayout>
#include <QPushButton>

AccountModelCard::AccountModelCard(AccountSectionModel& model, QWidget* parent)
    : SettingsCard(parent)
    , model_(model)
{
}

void AccountModelCard::addHeader(QLayout* texts, QWidget* lastButton)
{
    spinner = new ProgressSpinner(14);
    refreshButton = new QPushButton(QStringLiteral("Refresh"));
    SettingsStyle::makeSmall(refreshButton);
    // True forces a new request even though details are already held.
    connect(refreshButton, &QPushButton::clicked, &model_, [this] { model_.loadSmartAccountInfo(true); });

    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setSpacing(16);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addLayout(texts, 1);
    layout->addWidget(spinner, 0, Qt::AlignTop);
    layout->addWidget(refreshButton, 0, Qt::AlignTop);
    if (lastButton)
        layout->addWidget(lastButton, 0, Qt::AlignTop);
    content()->addWidget(row);

    errorRow = new AccountErrorRow;
    content()->addWidget(errorRow);
}

void AccountModelCard::followModel()
{
    connect(&model_, &AccountSectionModel::changed, this, [this] { render(); });
    // Called from the derived constructor, this reaches the derived render(); in this class's own
    // constructor it would still be pure virtual.
    render();
}

void AccountModelCard::renderHeader(bool signedIn)
{
    spinner->setVisible(model_.isLoadingSmartAccount);
    refreshButton->setVisible(!model_.isLoadingSmartAccount && signedIn);
    errorRow->setMessage(model_.smartAccountError);
}

void AccountModelCard::showEvent(QShowEvent* event)
{
    SettingsCard::showEvent(event);
    // Without force the model skips the request when details are held or already loading, so
    // repeated shows cost nothing extra.
    model_.loadSmartAccountInfo(false);
}
