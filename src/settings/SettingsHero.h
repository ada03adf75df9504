#pragma once

#include "settings/widgets/RoundedPanel.h"
#include "settings/SettingsSection.h"

class QLabel;
class SectionBadge;

// The head of a settings page: the selected section's large badge, title and description.
class SettingsHero : public RoundedPanel {
    Q_OBJECT

public:
    explicit SettingsHero(SettingsSection section, QWidget* parent = nullptr);

    void setSection(SettingsSection section);
    QString titleText() const;

private:
    SectionBadge* badge_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* description_ = nullptr;
};
