#pragma once

#include "settings/widgets/RoundedPanel.h"

#include <QString>
#include <optional>

class QLayout;

// The look of every card in the settings: a rounded panel in the control background colour with a
// hairline outline. Its children go into `content()`, a vertical stack without spacing.
class SettingsCard : public RoundedPanel {
    Q_OBJECT

public:
    explicit SettingsCard(QWidget* parent = nullptr);

    QLayout* content() const;
};

// A section of a settings page: a header of a title and an optional detail line above the content.
QWidget* settingsSection(const QString& title, const std::optional<QString>& detail, QWidget* content);
