/*
 * Builds one sidebar row whose look is settled at construction: the selected flag picks the
 * badge's opacities and the texts' weight and colours, and paintEvent reads the same flag for the
 * background. There is no way to change the flag later, so a new selection needs new rows.
 */
#include "settings/SettingsSidebarRow.h"

#include "settings/widgets/SectionBadge.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

SettingsSidebarRow::SettingsSidebarRow(SettingsSection section, bool isSelected, QWidget* parent)
    : QAbstractButton(parent)
    , section_(section)
    , isSelected_(isSelected)
{
    const SettingsSectionInfo& info = SettingsSections::info(section);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(info.title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    SectionBadge::Look look;
    look.startOpacity = isSelected ? 0.95 : 0.82;
    look.endOpacity = isSelected ? 0.58 : 0.48;
    badge_ = new SectionBadge(info.symbol, info.accent, look, this);

    title_ = SettingsStyle::label(info.title, 14, isSelected ? QFont::DemiBold : QFont::Medium,
                                  isSelected ? QColor(Qt::white) : SettingsStyle::primary(), this);
    subtitle_ = SettingsStyle::label(info.subtitle, 11, QFont::Medium,
                                     isSelected ? QColor(255, 255, 255, 184) : SettingsStyle::secondary(), this);
    // Mouse events over the texts go to the button beneath, so the whole row is one click target.
    for (QLabel* label : {title_, subtitle_})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    text->setContentsMargins(0, 0, 0, 0);
    text->addWidget(title_);
    text->addWidget(subtitle_);

    auto* row = new QHBoxLayout(this);
    row->setSpacing(12);
    row->setContentsMargins(12, 10, 12, 10);
    row->addWidget(badge_, 0, Qt::AlignVCenter);
    row->addLayout(text);
    row->addStretch();
}

QString SettingsSidebarRow::titleText() const
{
    return title_->text();
}

QSize SettingsSidebarRow::sizeHint() const
{
    // With the Fixed vertical policy, the layout's hint is also the row's exact height.
    return layout()->sizeHint();
}

void SettingsSidebarRow::paintEvent(QPaintEvent*)
{
    // An unselected row paints nothing and shows the sidebar behind it. The labels and the badge
    // are child widgets, drawn after this on top of the background.
    if (!isSelected_)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The inset of 0.25 is half the pen's width of 0.5, so the outline falls wholly inside the
    // widget and is not clipped at its edges.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 10, 10);
    painter.fillPath(shape, SettingsStyle::named(SettingsStyle::NamedColor::blue));
    painter.setPen(QPen(QColor(255, 255, 255, 41), 0.5));
    painter.drawPath(shape);
}
