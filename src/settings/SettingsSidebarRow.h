#pragma once

#include "settings/SettingsSection.h"

#include <QAbstractButton>

class QLabel;
class SectionBadge;

// One section's button in the settings sidebar: its icon tile, title and subtitle, on a blue rounded
// background while it is the selected section.
class SettingsSidebarRow : public QAbstractButton {
    Q_OBJECT

public:
    SettingsSidebarRow(SettingsSection section, bool isSelected, QWidget* parent = nullptr);

    SettingsSection section() const { return section_; }
    bool isSelected() const { return isSelected_; }
    QString titleText() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SettingsSection section_;
    bool isSelected_;
    SectionBadge* badge_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
};
