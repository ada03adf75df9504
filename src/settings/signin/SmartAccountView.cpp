/*
 * Builds the widgets of all steps once and afterwards only shows, hides and fills them. User input
 * goes straight to the view model: edits through textEdited, clicks and Return through its action
 * slots. The view model answers with its changed signal, and render then copies its whole state
 * back into the widgets, so no handler here alters the display itself. The view keeps a reference
 * to the view model, which therefore has to outlive it. The step flags it stores serve only to
 * notice when a step has newly appeared.
 */
#include "settings/signin/SmartAccountView.h"

#include "settings/widgets/BusyButton.h"
#include "settings/widgets/SettingsDivider.h"
#include "settings/widgets/SettingsStyle.h"
#include "settings/signin/SmartAccountViewModel.h"
#include "settings/widgets/StatusDot.h"
#include "settings/widgets/SymbolIcon.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using Color = SettingsStyle::NamedColor;

constexpr int sideMargin = 24;

// Wrapping lets a long text, such as an e-mail line with spaces, grow downwards inside the
// window's fixed width.
QLabel* centred(QLabel* label)
{
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    return label;
}

QPushButton* plainButton(const QString& text, const QColor& color, int size)
{
    auto* button = new QPushButton(text);
    SettingsStyle::makePlain(button, color, size);
    return button;
}

// A waiting state shares the text of the step it belongs to, so the subtitle does not flicker
// while a request runs. The switch has no default, which lets a compiler warn when a new state is
// not handled; the empty string after it covers a value outside the enum.
QString subtitle(SmartAccountState state)
{
    switch (state) {
    case SmartAccountState::signedOut:
    case SmartAccountState::sendingOTP:
        return QStringLiteral("Sign in with your purchase email");
    case SmartAccountState::otpSent:
    case SmartAccountState::verifying:
        return QStringLiteral("Enter the verification code sent to your email");
    case SmartAccountState::signedIn:
        return QStringLiteral("Smart Fill is ready");
    }
    return {};
}

// Each keystroke comes back here through setEmail or setOTPCode, the changed signal and render.
// QLineEdit::setText moves the cursor to the end even for equal text, so without the comparison,
// typing an "x" in the middle of an address would throw the cursor behind its last character.
void setTextIfChanged(QLineEdit* field, const QString& text)
{
    if (field->text() != text)
        field->setText(text);
}

} // namespace

SmartAccountView::SmartAccountView(SmartAccountViewModel& viewModel, QWidget* parent)
    : VisualEffectView(parent)
    , viewModel_(viewModel)
{
    setFixedWidth(width);
    auto* stack = new QVBoxLayout(this);
    stack->setSpacing(0);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(makeHeader());

    auto* divider = new QHBoxLayout;
    divider->setContentsMargins(sideMargin, 0, sideMargin, 0);
    divider->addWidget(new SettingsDivider(Qt::Horizontal, 1.0));
    stack->addLayout(divider);

    auto* steps = new QVBoxLayout;
    steps->setContentsMargins(sideMargin, 20, sideMargin, 24);
    steps->addWidget(makeEmailStep());
    steps->addWidget(makeCodeStep());
    steps->addWidget(makeSignedInStep());
    stack->addLayout(steps);
    // makeMessageRow fills errorLabel through its reference parameter, so this call has to come
    // before errorLabel is used below.
    stack->addWidget(makeMessageRow(QStringLiteral("exclamationmark.triangle.fill"), SettingsStyle::named(Color::orange), errorLabel));
    // The row was just appended, so it is the layout's last item; adding anything in between would
    // make this pick the wrong widget.
    errorRow = stack->itemAt(stack->count() - 1)->widget();
    // Caps the error at two lines of text plus 2 pixels: with a line spacing of 14 that is 30
    // pixels. A longer message is cut off instead of stretching the window.
    errorLabel->setMaximumHeight(QFontMetrics(errorLabel->font()).lineSpacing() * 2 + 2);
    stack->addWidget(makeMessageRow(QStringLiteral("checkmark.circle.fill"), SettingsStyle::named(Color::green), statusLabel));
    statusRow = stack->itemAt(stack->count() - 1)->widget();
    stack->addStretch(1);

    // Passing this as the context ends the connection when the view is destroyed, even if the view
    // model lives on.
    connect(&viewModel_, &SmartAccountViewModel::changed, this, [this] { render(); });
    // The first drawing has to be done by hand, since the view model may have reached its state
    // before the connection existed. Without it all steps would be visible at once.
    render();
}

QWidget* SmartAccountView::makeHeader()
{
    auto* header = new QWidget;
    auto* column = new QVBoxLayout(header);
    column->setSpacing(6);
    column->setContentsMargins(sideMargin, 28, sideMargin, 20);
    column->addWidget(centred(SettingsStyle::label(QStringLiteral("\u2726"), 28, QFont::Normal, QColor::fromRgbF(0.75, 0.42, 0.78))));
    column->addWidget(centred(SettingsStyle::label(QStringLiteral("Smart Account"), 20, QFont::Bold)));
    subtitleLabel = centred(SettingsStyle::label(QString(), 12, QFont::Normal, SettingsStyle::secondary()));
    column->addWidget(subtitleLabel);
    return header;
}

QWidget* SmartAccountView::makeEmailStep()
{
    emailStep = new QWidget;
    auto* column = new QVBoxLayout(emailStep);
    column->setSpacing(12);
    column->setContentsMargins(0, 0, 0, 0);
    emailField = new QLineEdit;
    emailField->setPlaceholderText(QStringLiteral("Email address"));
    emailField->setFont(SettingsStyle::font(13));
    // textEdited fires for the user's edits but not for setText, so text written by render does
    // not return to the view model as a new edit.
    connect(emailField, &QLineEdit::textEdited, &viewModel_, &SmartAccountViewModel::setEmail);
    // Return does not depend on the button being enabled, so requestOTP can be called with an
    // empty field and has to check for that itself.
    connect(emailField, &QLineEdit::returnPressed, &viewModel_, &SmartAccountViewModel::requestOTP);
    sendCodeButton = new BusyButton(QStringLiteral("Send Code"), BusyButton::Look::prominent, false);
    connect(sendCodeButton, &QPushButton::clicked, &viewModel_, &SmartAccountViewModel::requestOTP);
    column->addWidget(emailField);
    column->addWidget(sendCodeButton);
    return emailStep;
}

QWidget* SmartAccountView::makeCodeStep()
{
    codeStep = new QWidget;
    auto* column = new QVBoxLayout(codeStep);
    column->setSpacing(12);
    column->setContentsMargins(0, 0, 0, 0);
    codeEmailLabel = centred(SettingsStyle::label(QString(), 12, QFont::Medium, SettingsStyle::secondary()));
    codeField = new QLineEdit;
    codeField->setPlaceholderText(QStringLiteral("Verification code"));
    codeField->setFont(SettingsStyle::monospacedFont(16, QFont::DemiBold));
    codeField->setAlignment(Qt::AlignCenter);
    connect(codeField, &QLineEdit::textEdited, &viewModel_, &SmartAccountViewModel::setOTPCode);
    connect(codeField, &QLineEdit::returnPressed, &viewModel_, &SmartAccountViewModel::verifyOTP);
    verifyButton = new BusyButton(QStringLiteral("Verify & Sign In"), BusyButton::Look::prominent, false);
    connect(verifyButton, &QPushButton::clicked, &viewModel_, &SmartAccountViewModel::verifyOTP);

    backButton = plainButton(QStringLiteral("Back"), SettingsStyle::secondary(), 12);
    resendButton = plainButton(QStringLiteral("Resend Code"), SettingsStyle::accent(), 12);
    connect(backButton, &QPushButton::clicked, &viewModel_, &SmartAccountViewModel::backToEmail);
    connect(resendButton, &QPushButton::clicked, &viewModel_, &SmartAccountViewModel::resendOTP);
    auto* links = new QHBoxLayout;
    links->setSpacing(16);
    links->addStretch(1);
    links->addWidget(backButton);
    links->addWidget(resendButton);
    links->addStretch(1);

    column->addWidget(codeEmailLabel);
    column->addWidget(codeField);
    column->addWidget(verifyButton);
    column->addLayout(links);
    return codeStep;
}

QWidget* SmartAccountView::makeSignedInStep()
{
    signedInStep = new QWidget;
    auto* column = new QVBoxLayout(signedInStep);
    column->setSpacing(16);
    column->setContentsMargins(0, 0, 0, 0);
    const QColor green = SettingsStyle::named(Color::green);
    auto* status = new QHBoxLayout;
    status->setSpacing(8);
    status->addStretch(1);
    status->addWidget(new StatusDot(10, green));
    status->addWidget(SettingsStyle::label(QStringLiteral("Signed In"), 14, QFont::DemiBold, green));
    status->addStretch(1);
    signedInEmailLabel = centred(SettingsStyle::label(QString(), 13, QFont::Normal, SettingsStyle::secondary()));
    signOutButton = plainButton(QStringLiteral("Sign Out"), SettingsStyle::named(Color::red), 12);
    connect(signOutButton, &QPushButton::clicked, &viewModel_, &SmartAccountViewModel::signOut);
    column->addLayout(status);
    column->addWidget(signedInEmailLabel);
    column->addWidget(signOutButton, 0, Qt::AlignHCenter);
    return signedInStep;
}

// Returns the row and hands its label back through the reference, because the caller needs both:
// the row to show or hide the line, the label to set its text. The stretches on both sides keep
// icon and text together in the middle.
QWidget* SmartAccountView::makeMessageRow(const QString& symbol, const QColor& color, QLabel*& label)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setSpacing(6);
    layout->setContentsMargins(sideMargin, 0, sideMargin, 16);
    auto* icon = new QLabel;
    icon->setPixmap(SymbolIcon::pixmap(symbol, 12, color, 2));
    label = SettingsStyle::label(QString(), 11, QFont::Normal, color);
    label->setWordWrap(true);
    layout->addStretch(1);
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addWidget(label);
    layout->addStretch(1);
    return row;
}

// Moves the focus only when a step goes from hidden to shown. render runs on every keystroke, so
// focusing each time would pull the user back into the field from any other control. A refused
// code goes from verifying to otpSent with the code step shown throughout, so the focus stays put.
// As emailStepShown_ starts out true, the first drawing does not grab the focus for the e-mail
// field.
void SmartAccountView::focusNewStep(bool emailShown, bool codeShown)
{
    if (codeShown && !codeStepShown_)
        codeField->setFocus();
    else if (emailShown && !emailStepShown_)
        emailField->setFocus();
    emailStepShown_ = emailShown;
    codeStepShown_ = codeShown;
}

void SmartAccountView::render()
{
    const SmartAccountState state = viewModel_.state;
    subtitleLabel->setText(subtitle(state));
    // Each of these steps covers two states, so the step stays up, with its button busy, while its
    // request is under way.
    const bool emailShown = state == SmartAccountState::signedOut || state == SmartAccountState::sendingOTP;
    const bool codeShown = state == SmartAccountState::otpSent || state == SmartAccountState::verifying;
    emailStep->setVisible(emailShown);
    codeStep->setVisible(codeShown);
    signedInStep->setVisible(state == SmartAccountState::signedIn);
    focusNewStep(emailShown, codeShown);

    setTextIfChanged(emailField, viewModel_.email);
    sendCodeButton->setBusy(state == SmartAccountState::sendingOTP);
    // Trimmed in the same way as in requestOTP, so an address of spaces alone keeps the button
    // disabled, just as the action would reject it.
    sendCodeButton->setEnabled(state != SmartAccountState::sendingOTP && !viewModel_.email.trimmed().isEmpty());

    codeEmailLabel->setText(viewModel_.email);
    setTextIfChanged(codeField, viewModel_.otpCode);
    verifyButton->setBusy(state == SmartAccountState::verifying);
    verifyButton->setEnabled(state != SmartAccountState::verifying && !viewModel_.otpCode.trimmed().isEmpty());

    // Without an address the label is hidden, as its text would end after "Signed in as ".
    signedInEmailLabel->setVisible(viewModel_.signedInEmail.has_value());
    signedInEmailLabel->setText(QStringLiteral("Signed in as ") + viewModel_.signedInEmail.value_or(QString()));

    // The message rows depend only on their optional values, not on the state, so a message can
    // appear below any step.
    errorRow->setVisible(viewModel_.errorMessage.has_value());
    errorLabel->setText(viewModel_.errorMessage.value_or(QString()));
    statusRow->setVisible(viewModel_.statusMessage.has_value());
    statusLabel->setText(viewModel_.statusMessage.value_or(QString()));
}
