#pragma once

#include "settings/SettingsView.h"

#include <QObject>
#include <functional>
#include <memory>

class QWidget;

// The settings window: made once (hidden) and kept for the program's life; closing only hides it.
class SettingsWindowController : public QObject {
    Q_OBJECT

public:
    static constexpr int width = 980;
    static constexpr int height = 720;

    // `closeWindow` in the collaborators is this controller's close.
    explicit SettingsWindowController(SettingsView::Collaborators collaborators);
    ~SettingsWindowController() override;

    QWidget* window() const { return window_.get(); }
    SettingsView* view() const { return view_; }

    // Brings the window to the front as the active window; nothing is reset by it.
    void show();
    void close();

Q_SIGNALS:
    // Right after the window has signed the user out of the Smart account.
    void signedOut();

private:
    std::unique_ptr<QWidget> window_;
    SettingsView* view_ = nullptr;
};
