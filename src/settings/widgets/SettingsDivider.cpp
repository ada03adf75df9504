/*
 * Fixes the line's thickness at one pixel, leaves its length to the layout, and fills it from the
 * inset to the far end when painted.
 */
#include "settings/widgets/SettingsDivider.h"

#include "settings/widgets/SettingsStyle.h"

#include <QPainter>

namespace {

// The separator colour: the text colour at a tenth of its strength.
constexpr qreal separatorStrength = 0.12;

} // namespace

SettingsDivider::SettingsDivider(Qt::Orientation orientation, qreal opacity, int leadingInset, QWidget* parent)
    : QWidget(parent)
    , orientation_(orientation)
    , opacity_(opacity)
    , leadingInset_(leadingInset)
{
    if (orientation == Qt::Horizontal)
        setFixedHeight(1);
    else
        setFixedWidth(1);
}

void SettingsDivider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The two strengths multiply: an opacity of 0.5 gives 0.06 of the text colour.
    const QColor color = SettingsStyle::primary(separatorStrength * opacity_);
    // A width of 200 with an inset of 14 fills 186 pixels from x = 14.
    if (orientation_ == Qt::Horizontal)
        painter.fillRect(QRect(leadingInset_, 0, width() - leadingInset_, 1), color);
    else
        painter.fillRect(QRect(0, leadingInset_, 1, height() - leadingInset_), color);
}
