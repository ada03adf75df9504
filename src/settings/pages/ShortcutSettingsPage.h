#pragma once

#include "shortcuts/Shortcut.h"
#include "shortcuts/ShortcutAction.h"

#include <QList>
#include <QWidget>
#include <functional>

class ShortcutRow;
struct SettingsDraft;

// The shortcuts section's content: the Global Shortcuts card (the seven hot keys), the Panel Shortcuts
// card (the two panel-only keys) and the card of the panel's one fixed control. Edits go to the draft
// through the callbacks; nothing is checked here.
class ShortcutSettingsPage : public QWidget {
    Q_OBJECT

public:
    explicit ShortcutSettingsPage(const SettingsDraft& draft, QWidget* parent = nullptr);
    // Ends a recording still running, so whoever switched the hot keys off hears of it.
    ~ShortcutSettingsPage() override;

    // A recorded combination, or (reset) the action's default.
    std::function<void(ShortcutAction, const Shortcut&)> onShortcutChanged;
    // Whether any row is recording now.
    std::function<void(bool)> onRecordingChanged;

    ShortcutRow* row(ShortcutAction action) const;
    const QList<ShortcutRow*>& rows() const { return rows_; }
    // Ends every recording, keeping each row's combination.
    void stopRecording();

private:
    QWidget* makeShortcutCard(const QString& title, const QString& detail, const QList<ShortcutAction>& actions,
                              const SettingsDraft& draft);
    QWidget* makeFixedControlsCard();
    void recordingChanged();

    QList<ShortcutRow*> rows_;
    int recordingRows_ = 0;
};
