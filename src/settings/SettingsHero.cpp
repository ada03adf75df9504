/*
 * Builds the head of the page once and refills it in place. The constructor lays out the badge and
 * two empty labels, then ends with setSection, which fills in what depends on the section; a later
 * change of section takes the same path, so no widget is made anew.
 */
#include "settings/SettingsHero.h"

#include "settings/widgets/SectionBadge.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int textWidth = 560;

SectionBadge::Look heroLook(SettingsStyle::NamedColor accent)
{
    SectionBadge::Look look;
    look.side = 74;
    look.radius = 18;
    look.symbolSize = 34;
    look.startOpacity = 0.95;
    look.endOpacity = 0.58;
    // The shadow is tinted with the accent, so a look belongs to one section and cannot be shared
    // between them.
    look.shadow = SettingsStyle::named(accent, 0.22);
    look.shadowRadius = 12;
    look.shadowOffset = 5;
    return look;
}

} // namespace

SettingsHero::SettingsHero(SettingsSection section, QWidget* parent)
    : RoundedPanel(24, SettingsStyle::primary(0.045), parent)
{
    const SettingsSectionInfo& info = SettingsSections::info(section);
    badge_ = new SectionBadge(info.symbol, info.accent, heroLook(info.accent), this);
    title_ = SettingsStyle::label(QString(), 32, QFont::Bold, SettingsStyle::primary(), this);
    title_->setAlignment(Qt::AlignHCenter);
    description_ = SettingsStyle::label(QString(), 15, QFont::Medium, SettingsStyle::secondary(), this);
    description_->setAlignment(Qt::AlignHCenter);
    description_->setWordWrap(true);
    description_->setMaximumWidth(textWidth);
    // At most two lines.
    description_->setMaximumHeight(QFontMetrics(description_->font()).lineSpacing() * 2 + 2);

    // Expanding with stretch 1 gives the wrapped text the row's width first, up to its maximum of
    // 560; the two spacers share what is left, which keeps it centred.
    description_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* centred = new QHBoxLayout;
    centred->addStretch(0);
    centred->addWidget(description_, 1);
    centred->addStretch(0);
    auto* text = new QVBoxLayout;
    text->setSpacing(6);
    text->addWidget(title_, 0, Qt::AlignHCenter);
    text->addLayout(centred);

    auto* stack = new QVBoxLayout(this);
    stack->setSpacing(14);
    stack->setContentsMargins(24, 30, 24, 30);
    stack->addWidget(badge_, 0, Qt::AlignHCenter);
    stack->addLayout(text);
    setSection(section);
}

void SettingsHero::setSection(SettingsSection section)
{
    const SettingsSectionInfo& info = SettingsSections::info(section);
    // Look and symbol change together, else the new icon would keep the previous accent's shadow.
    badge_->setLook(heroLook(info.accent));
    badge_->setSymbol(info.symbol, info.accent);
    title_->setText(info.title);
    description_->setText(info.description);
}

QString SettingsHero::titleText() const
{
    return title_->text();
}
