/*
 * Builds one hidden top-level window around the sign-in view; showWindow() then refreshes the view
 * model from the session before it places and activates that window. The window owns the view,
 * while this object owns the window and the view model.
 */
#include "settings/signin/SmartAccountWindowController.h"

#include "settings/signin/SmartAccountView.h"
#include "settings/signin/SmartAccountViewModel.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

SmartAccountWindowController::SmartAccountWindowController(SmartAccountAPIClient& client, SmartAccountSession& session)
    : ownedViewModel_(std::make_unique<SmartAccountViewModel>(client, session))
    , viewModel(*ownedViewModel_)
{
    window_ = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                                     | Qt::WindowCloseButtonHint);
    window_->setWindowTitle(QStringLiteral("Smart Account"));
    window_->setFixedSize(SmartAccountView::width, height);
    view_ = new SmartAccountView(viewModel, window_.get());
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
}

// Defined where QWidget is complete, which unique_ptr needs to delete it. Members are destroyed in
// reverse order, so the window and its view go before the view model the view was given.
SmartAccountWindowController::~SmartAccountWindowController() = default;

void SmartAccountWindowController::showWindow()
{
    viewModel.synchronizeWithSession();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window_->move(screen->availableGeometry().center() - window_->rect().center());
    window_->show();
    window_->raise();
    window_->activateWindow();
}
