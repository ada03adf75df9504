#pragma once

#include "settings/widgets/SettingsCard.h"

#include <functional>

class QCheckBox;
class QLabel;
class QToolButton;
struct SettingsDraft;

// The queue settings' card: the history limit with its Unlimited switch and stepper (1 to 999), and
// the delete-after-paste switch. It edits only the draft, through its callbacks.
class QueueSettingsCard : public SettingsCard {
    Q_OBJECT

public:
    explicit QueueSettingsCard(const SettingsDraft& draft, QWidget* parent = nullptr);

    std::function<void(int)> onHistoryLimitChanged;
    std::function<void(bool)> onHistoryLimitUnlimitedChanged;
    std::function<void(bool)> onDeletePastedQueueItemsChanged;

    // Steps the limit by one within 1 to 999; nothing while Unlimited is on.
    void stepHistoryLimit(int by);
    // "Unlimited" while Unlimited is on, else the limit.
    QString stepperText() const;
    bool isStepperEnabled() const;

    QCheckBox* unlimitedToggle = nullptr;
    QCheckBox* deletePastedToggle = nullptr;
    QToolButton* stepUpButton = nullptr;
    QToolButton* stepDownButton = nullptr;

private:
    QWidget* makeLimitRow();
    QWidget* makeDeleteRow();
    QWidget* makeStepper();
    void showLimit();

    int historyLimit_;
    bool unlimited_;
    QWidget* stepper_ = nullptr;
    QLabel* stepperLabel_ = nullptr;
};
