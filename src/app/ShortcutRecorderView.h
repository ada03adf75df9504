#pragma once

#include "app/Shortcut.h"
#include "app/ShortcutAction.h"

#include <QAbstractButton>
#include <functional>

// The control that records a new key combination for one action: a click starts recording, the next key
// pressed anywhere in the program ends it. Escape keeps the shortcut; any other key (with or without
// modifiers) becomes the new shortcut, reported through onChanged. The key is swallowed. Presses of a
// modifier key alone do not end the recording, they are part of the combination being typed.
class ShortcutRecorderView final : public QAbstractButton {
public:
    ShortcutRecorderView(ShortcutAction action, Shortcut shortcut, QWidget* parent = nullptr);
    ~ShortcutRecorderView() override;

    ShortcutAction action() const { return action_; }
    Shortcut shortcut() const { return shortcut_; }
    // Shows another value without reporting it.
    void setShortcut(const Shortcut& shortcut);

    bool isRecording() const { return isRecording_; }
    // The application-wide key monitor while recording, else null.
    QObject* eventMonitor() const { return eventMonitor_; }

    std::function<void(const Shortcut&)> onChanged;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    class KeyMonitor;

    void startRecording();
    void stopRecording();
    // True when the key ended the recording (it is then swallowed).
    bool handleKeyPress(const class QKeyEvent& event);
    QString labelText() const;

    ShortcutAction action_;
    Shortcut shortcut_;
    bool isRecording_ = false;
    QObject* eventMonitor_ = nullptr;
};
