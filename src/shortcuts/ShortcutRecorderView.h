#pragma once

#include "shortcuts/Shortcut.h"
#include "shortcuts/ShortcutAction.h"

#include <QAbstractButton>
#include <functional>

class QKeyEvent;

// The settings window's control that records a new key combination for one action: a click starts
// recording, the next key pressed in its window becomes the shortcut (Esc keeps the old one), and the
// key reaches no other widget. Recording ends when the window loses the focus. Any combination the
// settings can store is taken (a key they have no stored form for is passed over); the settings window
// validates on Save.
class ShortcutRecorderView : public QAbstractButton {
    Q_OBJECT

public:
    ShortcutRecorderView(ShortcutAction action, const Shortcut& shortcut, QWidget* parent = nullptr);
    ~ShortcutRecorderView() override;

    ShortcutAction action() const { return action_; }
    Shortcut shortcut() const { return shortcut_; }
    // Shows a shortcut set from outside (the row's reset button, say); reports nothing.
    void setShortcut(const Shortcut& shortcut);
    bool isRecording() const { return isRecording_; }
    // Ends a recording, keeping the shortcut; does nothing when not recording.
    void stopRecording();
    // "Press new shortcut…" while recording, else the shortcut.
    QString labelText() const;

    // The binding's other side: called with every newly recorded shortcut.
    std::function<void(const Shortcut&)> onChanged;
    // Called when recording starts (true) and ends (false): the hot keys must be off meanwhile, or a
    // combination that is one of them would fire its action instead of being recorded.
    std::function<void(bool)> onRecordingChanged;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startRecording();
    void record(const QKeyEvent& event);
    QFont labelFont() const;

    ShortcutAction action_;
    Shortcut shortcut_;
    bool isRecording_ = false;
    // Whether this view is installed as the key monitor (it hears only its own window's events).
    bool eventMonitor_ = false;
};
