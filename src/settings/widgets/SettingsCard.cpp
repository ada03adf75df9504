/*
 * Sets up the card as a styled RoundedPanel with an empty stack, and builds page sections as plain
 * widgets with a header over the given content.
 */
#include "settings/widgets/SettingsCard.h"

#include "settings/widgets/SettingsStyle.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

SettingsCard::SettingsCard(QWidget* parent)
    : RoundedPanel(18, SettingsStyle::withOpacity(QApplication::palette().color(QPalette::Base), 0.7), parent)
{
    setOutline(SettingsStyle::primary(0.1), 0.5);
    auto* stack = new QVBoxLayout(this);
    stack->setSpacing(0);
    stack->setContentsMargins(0, 0, 0, 0);
}

QLayout* SettingsCard::content() const
{
    return layout();
}

// The returned widget has no parent, so the caller must place or delete it; content becomes its
// child. An absent detail adds no row, but an empty string still adds an empty label.
QWidget* settingsSection(const QString& title, const std::optional<QString>& detail, QWidget* content)
{
    auto* section = new QWidget;
    auto* stack = new QVBoxLayout(section);
    stack->setSpacing(10);
    stack->setContentsMargins(0, 0, 0, 0);

    auto* header = new QVBoxLayout;
    header->setSpacing(3);
    header->setContentsMargins(2, 0, 2, 0);
    header->addWidget(SettingsStyle::label(title, 14, QFont::DemiBold, SettingsStyle::secondary()));
    if (detail)
        header->addWidget(SettingsStyle::label(*detail, 11, QFont::Normal, SettingsStyle::secondary()));
    stack->addLayout(header);
    stack->addWidget(content);
    return section;
}
