#pragma once

#include "settings/signin/SmartAccountViewModel.h"

#include <QObject>
#include <functional>
#include <memory>

class QWidget;
class SmartAccountAPIClient;
class SmartAccountSession;
class SmartAccountView;

// The sign-in window ("Smart Account"): made once, hidden, and kept for the program's life with its view
// model; closing only hides it.
class SmartAccountWindowController : public QObject {
    Q_OBJECT

    // Made before the public reference below, which is bound to it.
    std::unique_ptr<SmartAccountViewModel> ownedViewModel_;

public:
    static constexpr int height = 320;

    SmartAccountWindowController(SmartAccountAPIClient& client, SmartAccountSession& session);
    ~SmartAccountWindowController() override;

    // The window reports a sign-out through the view model's signedOut().
    SmartAccountViewModel& viewModel;

    QWidget* window() const { return window_.get(); }
    SmartAccountView* view() const { return view_; }

    // Brings the window up in step with the stored session, without the message lines, centred and
    // active.
    void showWindow();

private:
    std::unique_ptr<QWidget> window_;
    SmartAccountView* view_ = nullptr;
};
