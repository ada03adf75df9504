/*
 * Builds the settings window around one SettingsView and shows or closes it on request. The
 * controller owns the window, and the window owns the view as its child, so view_ is a plain
 * pointer that is valid only as long as window_.
 */
#include "settings/SettingsWindowController.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

SettingsWindowController::SettingsWindowController(SettingsView::Collaborators collaborators)
{
    // Titled, closable and resizable; no minimise button.
    window_ = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                                     | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    window_->setWindowTitle(QStringLiteral("Vendrigal Settings"));
    window_->resize(width, height);
    window_->setMinimumSize(860, 600);
    // Subtracting the window's own centre gives its top-left corner: in an available area of 1920
    // x 1040 at the origin, 959,519 minus 489,359 puts it at 470,160.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window_->move(screen->availableGeometry().center() - window_->rect().center());

    // Both callbacks must be set before the move below hands the collaborators to the view.
    collaborators.closeWindow = [this] { close(); };
    collaborators.account.signedOut = [this] { Q_EMIT signedOut(); };
    view_ = new SettingsView(std::move(collaborators), window_.get());
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
}

SettingsWindowController::~SettingsWindowController() = default;

void SettingsWindowController::show()
{
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void SettingsWindowController::close()
{
    window_->close();
}
