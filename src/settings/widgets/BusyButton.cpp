/*
 * Leaves the push button's own text empty and shows the caption in a child label beside a spinner,
 * both centred by stretches. The busy state lives only in the spinner's hidden flag, and
 * colorLabel() sets the colours at construction and when the enabled state changes.
 */
#include "settings/widgets/BusyButton.h"

#include "settings/widgets/ProgressSpinner.h"
#include "settings/widgets/SettingsStyle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

BusyButton::BusyButton(const QString& text, Look look, bool small, QWidget* parent)
    : QPushButton(parent)
    , look_(look)
{
    if (small)
        SettingsStyle::makeSmall(this);
    if (look == Look::prominent)
        SettingsStyle::makeProminent(this);

    spinner_ = new ProgressSpinner(small ? 11 : 13);
    spinner_->hide();
    label_ = new QLabel;
    label_->setFont(small ? SettingsStyle::font(11) : SettingsStyle::font(13));
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* row = new QHBoxLayout(this);
    row->setSpacing(6);
    row->setContentsMargins(small ? 8 : 12, 0, small ? 8 : 12, 0);
    row->addStretch(1);
    row->addWidget(spinner_);
    row->addWidget(label_);
    row->addStretch(1);
    setLabelText(text);
    colorLabel();
}

void BusyButton::setLabelText(const QString& text)
{
    label_->setText(text);
    setAccessibleName(text);
    updateGeometry();
}

QString BusyButton::labelText() const
{
    return label_->text();
}

void BusyButton::setBusy(bool busy)
{
    spinner_->setVisible(busy);
    updateGeometry();
}

bool BusyButton::isBusy() const
{
    // Reads the explicit hidden flag; isVisible() would be false for a busy button whose window is
    // not shown yet.
    return !spinner_->isHidden();
}

QSize BusyButton::sizeHint() const
{
    // The button's own hint knows nothing of the caption, so the width comes from the row, and the
    // height is the larger of the two.
    const QSize content = layout()->sizeHint();
    const QSize frame = QPushButton::sizeHint();
    return {std::max(content.width(), 40), std::max(frame.height(), content.height())};
}

void BusyButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    // Font changes made in the constructor also arrive here, before label_ exists; this check
    // keeps them away from colorLabel().
    if (event->type() == QEvent::EnabledChange)
        colorLabel();
}

void BusyButton::colorLabel()
{
    QColor color = look_ == Look::prominent ? QColor(Qt::white) : SettingsStyle::primary();
    if (!isEnabled())
        color = SettingsStyle::withOpacity(color, 0.6);
    SettingsStyle::setTextColor(label_, color);
    spinner_->setColor(look_ == Look::prominent ? QColor(255, 255, 255, 220) : SettingsStyle::secondary());
}
