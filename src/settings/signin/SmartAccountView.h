#pragma once

#include "settings/widgets/VisualEffectView.h"

class BusyButton;
class QLabel;
class QLineEdit;
class QPushButton;
class SmartAccountViewModel;

// The sign-in window's content, drawn from its view model: a header, then the e-mail step, the code
// step or the signed-in step, then the error and status lines.
class SmartAccountView : public VisualEffectView {
    Q_OBJECT

public:
    static constexpr int width = 340;

    explicit SmartAccountView(SmartAccountViewModel& viewModel, QWidget* parent = nullptr);

    // The parts, for tests and the screenshot run.
    QLabel* subtitleLabel = nullptr;
    QWidget* emailStep = nullptr;
    QLineEdit* emailField = nullptr;
    BusyButton* sendCodeButton = nullptr;
    QWidget* codeStep = nullptr;
    QLabel* codeEmailLabel = nullptr;
    QLineEdit* codeField = nullptr;
    BusyButton* verifyButton = nullptr;
    QPushButton* backButton = nullptr;
    QPushButton* resendButton = nullptr;
    QWidget* signedInStep = nullptr;
    QLabel* signedInEmailLabel = nullptr;
    QPushButton* signOutButton = nullptr;
    QWidget* errorRow = nullptr;
    QLabel* errorLabel = nullptr;
    QWidget* statusRow = nullptr;
    QLabel* statusLabel = nullptr;

private:
    QWidget* makeHeader();
    QWidget* makeEmailStep();
    QWidget* makeCodeStep();
    QWidget* makeSignedInStep();
    QWidget* makeMessageRow(const QString& symbol, const QColor& color, QLabel*& label);
    void render();
    // Puts the keyboard focus into the field of a step that has just come up.
    void focusNewStep(bool emailShown, bool codeShown);

    SmartAccountViewModel& viewModel_;
    bool emailStepShown_ = true;
    bool codeStepShown_ = false;
};
