#pragma once

#include <QString>
#include <exception>
#include <functional>

class HudPresenter;
class SmartFillUXError;

// Turns a failed Smart Fill preview or format into what the user sees: a HUD message, and for some
// errors a follow-up (the sign-in window, the upgrade page, the button that installs the spreadsheet
// extension). Every error is logged with its description. Main thread only.
class SmartFillErrorPresenter {
public:
    // `showSignIn` brings up the sign-in window.
    SmartFillErrorPresenter(HudPresenter& hud, std::function<void()> showSignIn);

    void handlePreviewError(std::exception_ptr error);
    void handleFormatError(std::exception_ptr error);

private:
    void showSmartFillUXError(const SmartFillUXError& error);
    // The common part of the two handlers; `fallback` is the text of other errors.
    void showSmartFillError(std::exception_ptr error, const QString& fallback);

    HudPresenter& hud_;
    std::function<void()> showSignIn_;
};
