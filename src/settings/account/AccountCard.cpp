/*
 * Builds the Account card's widgets once and from then on only updates them from the model. A
 * click or an edit calls the model, the model announces a change, and render() copies its state
 * back into the widgets, so the card keeps no account state of its own. The constructor has to
 * create the header, the e-mail form and the session row before it calls followModel(), because
 * that draws at once and render() uses the widgets unchecked.
 */
#include "settings/account/AccountCard.h"

#include "settings/account/AccountSectionModel.h"
#include "settings/widgets/BusyButton.h"
#include "settings/widgets/SettingsDivider.h"
#include "settings/widgets/SettingsStyle.h"
#include "settings/widgets/StatusDot.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton* smallButton(const QString& text, bool prominent = false)
{
    auto* button = new QPushButton(text);
    SettingsStyle::makeSmall(button);
    if (prominent)
        SettingsStyle::makeProminent(button);
    return button;
}

QVBoxLayout* column(int spacing)
{
    auto* layout = new QVBoxLayout;
    layout->setSpacing(spacing);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

// Leaves the field alone when it already holds the text. Each keystroke goes to the model and
// comes back through render(), and QLineEdit::setText would move the cursor to the end and clear
// the selection and undo history, which would disturb typing in the middle of an address.
void setTextIfChanged(QLineEdit* field, const QString& text)
{
    if (field->text() != text)
        field->setText(text);
}

} // namespace

AccountCard::AccountCard(AccountSectionModel& model, QWidget* parent)
    : AccountModelCard(model, parent)
{
    signInButton = smallButton(QStringLiteral("Sign In"), true);
    // The model is the connection's context object, so the connection ends with whichever of the
    // button and the model is destroyed first.
    connect(signInButton, &QPushButton::clicked, &model_, [this] { model_.openSignIn(); });
    // addHeader() also creates the spinner, Refresh and the error row, which renderHeader() needs
    // at the first drawing.
    addHeader(makeStatusTexts(), signInButton);

    // Everything that needs a session sits in this one widget, dividers included, so render() can
    // hide it all with a single call when nobody is signed in.
    sessionArea = new QWidget;
    auto* session = new QVBoxLayout(sessionArea);
    session->setSpacing(0);
    session->setContentsMargins(0, 0, 0, 0);
    session->addWidget(new SettingsDivider(Qt::Horizontal, 0.5, 16));
    session->addWidget(makeEmailChange());
    session->addWidget(new SettingsDivider(Qt::Horizontal, 0.5, 16));
    session->addWidget(makeSessionRow());
    content()->addWidget(sessionArea);

    followModel();
}

QLayout* AccountCard::makeStatusTexts()
{
    statusDot_ = new StatusDot(8, SettingsStyle::secondary());
    statusLabel = SettingsStyle::label(QString(), 13, QFont::DemiBold);
    auto* line = new QHBoxLayout;
    line->setSpacing(7);
    line->addWidget(statusDot_);
    line->addWidget(statusLabel);
    line->addStretch(1);
    emailLabel = SettingsStyle::label(QString(), 12, QFont::Normal, SettingsStyle::secondary());
    emailLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QVBoxLayout* texts = column(6);
    texts->addLayout(line);
    texts->addWidget(emailLabel);
    return texts;
}

// Creates the closed and the open form side by side in one layout. render() shows exactly one of
// them, depending on isChangingSmartEmail, so opening or cancelling a change never rebuilds
// widgets.
QWidget* AccountCard::makeEmailChange()
{
    auto* area = new QWidget;
    auto* padding = new QVBoxLayout(area);
    padding->setContentsMargins(16, 16, 16, 16);

    closedForm = new QWidget;
    auto* closed = new QHBoxLayout(closedForm);
    closed->setSpacing(12);
    closed->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* closedTexts = column(3);
    closedTexts->addWidget(SettingsStyle::label(QStringLiteral("Email address"), 13, QFont::Medium));
    closedTexts->addWidget(SettingsStyle::label(QStringLiteral("Change the email used for Smart sign-in and billing contact."),
                                                11, QFont::Normal, SettingsStyle::secondary()));
    changeEmailButton = smallButton(QStringLiteral("Change Email"));
    connect(changeEmailButton, &QPushButton::clicked, &model_, &AccountSectionModel::beginSmartEmailChange);
    closed->addLayout(closedTexts, 1);
    closed->addWidget(changeEmailButton);

    openForm = new QWidget;
    QVBoxLayout* open = column(12);
    openForm->setLayout(open);
    QVBoxLayout* heading = column(4);
    heading->addWidget(SettingsStyle::label(QStringLiteral("Change email"), 13, QFont::DemiBold));
    heading->addWidget(SettingsStyle::label(QStringLiteral("A verification code will be sent to the new email address."), 11,
                                            QFont::Normal, SettingsStyle::secondary()));
    open->addLayout(heading);

    newEmailField = new QLineEdit;
    newEmailField->setPlaceholderText(QStringLiteral("New email address"));
    // textEdited fires for the user's edits but not for setText, so the text that render() writes
    // into the field is not sent back to the model as a new edit.
    connect(newEmailField, &QLineEdit::textEdited, &model_, &AccountSectionModel::setPendingSmartEmail);
    sendCodeButton = new BusyButton(QStringLiteral("Send Code"), BusyButton::Look::standard, true);
    connect(sendCodeButton, &QPushButton::clicked, &model_, &AccountSectionModel::requestSmartEmailCode);
    auto* addressRow = new QHBoxLayout;
    addressRow->setSpacing(10);
    addressRow->addWidget(newEmailField, 1);
    addressRow->addWidget(sendCodeButton);
    open->addLayout(addressRow);

    codeRow = new QWidget;
    auto* code = new QHBoxLayout(codeRow);
    code->setSpacing(10);
    code->setContentsMargins(0, 0, 0, 0);
    codeField = new QLineEdit;
    codeField->setPlaceholderText(QStringLiteral("Verification code"));
    codeField->setFont(SettingsStyle::monospacedFont(13, QFont::Medium));
    connect(codeField, &QLineEdit::textEdited, &model_, &AccountSectionModel::setSmartEmailChangeCode);
    updateEmailButton = new BusyButton(QStringLiteral("Update Email"), BusyButton::Look::prominent, true);
    connect(updateEmailButton, &QPushButton::clicked, &model_, &AccountSectionModel::confirmSmartEmailChange);
    code->addWidget(codeField, 1);
    code->addWidget(updateEmailButton);
    open->addWidget(codeRow);

    cancelChangeButton = new QPushButton(QStringLiteral("Cancel email change"));
    SettingsStyle::makePlain(cancelChangeButton, SettingsStyle::secondary(), 12);
    // Cancelling resets the whole change in the model, including the typed address and code, and
    // the resulting signal brings the closed form back.
    connect(cancelChangeButton, &QPushButton::clicked, &model_, &AccountSectionModel::resetSmartEmailChange);
    open->addWidget(cancelChangeButton, 0, Qt::AlignLeft);

    padding->addWidget(closedForm);
    padding->addWidget(openForm);
    return area;
}

QWidget* AccountCard::makeSessionRow()
{
    changeAccountButton = smallButton(QStringLiteral("Change Account"));
    // Both session buttons sign out; the argument decides whether the sign-in window is asked for
    // afterwards. True here lets the user go straight on to another account, while Sign Out passes
    // false.
    connect(changeAccountButton, &QPushButton::clicked, &model_, [this] { model_.signOutSmartAccount(true); });
    signOutButton = new QPushButton(QStringLiteral("Sign Out"));
    SettingsStyle::makePlain(signOutButton, SettingsStyle::named(SettingsStyle::NamedColor::red), 12);
    connect(signOutButton, &QPushButton::clicked, &model_, [this] { model_.signOutSmartAccount(false); });
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setSpacing(10);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(changeAccountButton);
    layout->addStretch(1);
    layout->addWidget(signOutButton);
    return row;
}

// Copies the whole model state into the widgets on each change, whatever the change was, so it
// must stay free of calls that alter the model: those would emit the signal again and re-enter
// this method.
void AccountCard::render()
{
    const bool signedIn = model_.hasToken();
    statusDot_->setColor(signedIn ? SettingsStyle::named(SettingsStyle::NamedColor::green) : SettingsStyle::secondary());
    statusLabel->setText(signedIn ? QStringLiteral("Signed In") : QStringLiteral("Not Signed In"));
    emailLabel->setText(model_.emailLine(QStringLiteral("No Smart account connected")));
    renderHeader(signedIn);
    // Sign In and Refresh exclude each other through signedIn, and both stay hidden while loading,
    // when the spinner takes their place.
    signInButton->setVisible(!model_.isLoadingSmartAccount && !signedIn);
    sessionArea->setVisible(signedIn);

    closedForm->setVisible(!model_.isChangingSmartEmail);
    openForm->setVisible(model_.isChangingSmartEmail);
    // This also brings in text that the user did not type, such as the address prefilled when the
    // form opens or its normalised form after a code was sent.
    setTextIfChanged(newEmailField, model_.pendingSmartEmail);
    sendCodeButton->setBusy(model_.isRequestingSmartEmailCode);
    sendCodeButton->setLabelText(model_.didRequestSmartEmailCode ? QStringLiteral("Resend") : QStringLiteral("Send Code"));
    // The trimmed text is tested because the model ignores a request for a blank address: with
    // three spaces in the field the button stays disabled instead of doing nothing when clicked.
    sendCodeButton->setEnabled(!model_.isRequestingSmartEmailCode && !model_.pendingSmartEmail.trimmed().isEmpty());
    // The code field appears once a request has succeeded and stays during a resend, since only a
    // reset of the change clears this flag.
    codeRow->setVisible(model_.didRequestSmartEmailCode);
    setTextIfChanged(codeField, model_.smartEmailChangeCode);
    updateEmailButton->setBusy(model_.isConfirmingSmartEmailChange);
    updateEmailButton->setEnabled(!model_.isConfirmingSmartEmailChange && !model_.smartEmailChangeCode.trimmed().isEmpty());
}
