/*
 * Lays out a divider, a warning icon and a wrapping label, and ties the row's visibility to
 * whether there is a message.
 */
#include "settings/account/AccountErrorRow.h"

#include "settings/widgets/SettingsDivider.h"
#include "settings/widgets/SettingsStyle.h"
#include "settings/widgets/SymbolIcon.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

AccountErrorRow::AccountErrorRow(QWidget* parent)
    : QWidget(parent)
{
    auto* icon = new QLabel;
    icon->setPixmap(SymbolIcon::pixmap(QStringLiteral("exclamationmark.triangle.fill"), 13,
                                       SettingsStyle::named(SettingsStyle::NamedColor::orange), 2));
    label_ = SettingsStyle::label(QString(), 12, QFont::Normal, SettingsStyle::secondary());
    label_->setWordWrap(true);
    // Room for two lines plus 2 pixels: with a line spacing of 15 the limit is 32, so a longer
    // message cannot stretch the card.
    label_->setMaximumHeight(QFontMetrics(label_->font()).lineSpacing() * 2 + 2);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->setContentsMargins(16, 16, 16, 16);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(label_, 1);
    auto* stack = new QVBoxLayout(this);
    stack->setSpacing(0);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(new SettingsDivider(Qt::Horizontal, 0.5, 16));
    stack->addLayout(row);
    // An explicit hide keeps the row hidden when its card is shown, until a message arrives.
    hide();
}

// No value hides the row and empties the label; an empty string still counts as a message and
// shows it.
void AccountErrorRow::setMessage(const std::optional<QString>& message)
{
    label_->setText(message.value_or(QString()));
    setVisible(message.has_value());
}

QString AccountErrorRow::message() const
{
    return label_->text();
}
