/*
 * Builds its labels, rows and button once and afterwards only refills them. Data flows one way:
 * render() asks the model for every text and flag at the moment of drawing, and no copy of them is
 * kept here. Control flows back through the button alone, whose click goes straight to the model;
 * the busy flag this raises returns with a later render().
 */
#include "settings/account/BillingCard.h"

#include "settings/account/AccountSectionModel.h"
#include "settings/widgets/BusyButton.h"
#include "settings/widgets/SettingsDivider.h"
#include "settings/widgets/SettingsStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

BillingCard::BillingCard(AccountSectionModel& model, QWidget* parent)
    : AccountModelCard(model, parent)
{
    addHeader(makeHeaderTexts());
    content()->addWidget(makeDetails());
    // Stays last: render() writes to the labels, the details area and the button without null
    // checks, so all of them must exist before the first drawing.
    followModel();
}

QLayout* BillingCard::makeHeaderTexts()
{
    titleLabel = SettingsStyle::label(QString(), 13, QFont::DemiBold);
    emailLabel = SettingsStyle::label(QString(), 12, QFont::Normal, SettingsStyle::secondary());
    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->addWidget(titleLabel);
    texts->addWidget(emailLabel);
    return texts;
}

QWidget* BillingCard::makeDetails()
{
    // Dividers, rows and footer share this one parent, so a single setVisible() in render() hides
    // them all when signed out.
    detailsArea = new QWidget;
    auto* stack = new QVBoxLayout(detailsArea);
    stack->setSpacing(0);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(new SettingsDivider(Qt::Horizontal, 0.5, 16));

    auto* rows = new QVBoxLayout;
    rows->setSpacing(0);
    rows->setContentsMargins(0, 6, 0, 6);
    planValue = addInfoRow(rows, QStringLiteral("Plan"));
    statusValue = addInfoRow(rows, QStringLiteral("Status"));
    creditsValue = addInfoRow(rows, QStringLiteral("Credits"));
    resetsValue = addInfoRow(rows, QStringLiteral("Resets"));
    stack->addLayout(rows);
    stack->addWidget(new SettingsDivider(Qt::Horizontal, 0.5, 16));

    manageBillingButton = new BusyButton(QStringLiteral("Manage Billing"), BusyButton::Look::prominent, true);
    connect(manageBillingButton, &QPushButton::clicked, &model_, &AccountSectionModel::openBillingPortal);
    auto* footer = new QHBoxLayout;
    footer->setSpacing(10);
    footer->setContentsMargins(16, 16, 16, 16);
    footer->addWidget(manageBillingButton);
    footer->addStretch(1);
    stack->addLayout(footer);
    return detailsArea;
}

QLabel* BillingCard::addInfoRow(QBoxLayout* rows, const QString& label)
{
    QLabel* name = SettingsStyle::label(label, 12, QFont::Medium, SettingsStyle::secondary());
    // One fixed width for every name lines the values up: margin 16 + name 78 + spacing 16 starts
    // each value 110 pixels from the row's left edge.
    name->setFixedWidth(78);
    QLabel* value = SettingsStyle::label(QString(), 13, QFont::Medium);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    row->setContentsMargins(16, 8, 16, 8);
    row->addWidget(name);
    row->addWidget(value);
    row->addStretch(1);
    rows->addLayout(row);
    return value;
}

void BillingCard::render()
{
    const bool signedIn = model_.hasToken();
    titleLabel->setText(model_.billingHeaderTitle());
    emailLabel->setText(model_.emailLine(QStringLiteral("Sign in from Account first.")));
    renderHeader(signedIn);
    detailsArea->setVisible(signedIn);
    // The rows are filled even while hidden, so the model's text methods are also called when
    // nobody is signed in.
    planValue->setText(model_.planText());
    statusValue->setText(model_.accountStatusText());
    creditsValue->setText(model_.creditUsageText());
    resetsValue->setText(model_.resetDateText());
    manageBillingButton->setBusy(model_.isOpeningBillingPortal);
    // A disabled button emits no clicked(), so one portal request can't be started on top of
    // another. The model must also announce when the flag falls, or the button stays disabled.
    manageBillingButton->setEnabled(!model_.isOpeningBillingPortal);
}
