/*
 * Paints a gradient tile with a white icon in its centre and leaves the shadow to a graphics
 * effect on the widget. The look feeds the fixed size, the effect and the painting, so setLook()
 * renews all three, while setSymbol() needs only a repaint.
 */
#include "settings/widgets/SectionBadge.h"

#include "settings/widgets/SymbolIcon.h"

#include <QGraphicsDropShadowEffect>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

SectionBadge::SectionBadge(const QString& symbol, SettingsStyle::NamedColor accent, const Look& look, QWidget* parent)
    : QWidget(parent)
    , symbol_(symbol)
    , accent_(accent)
    , look_(look)
{
    setFixedSize(look.side, look.side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    applyShadow();
}

void SectionBadge::setLook(const Look& look)
{
    look_ = look;
    setFixedSize(look.side, look.side);
    applyShadow();
    update();
}

void SectionBadge::setSymbol(const QString& symbol, SettingsStyle::NamedColor accent)
{
    symbol_ = symbol;
    accent_ = accent;
    update();
}

void SectionBadge::applyShadow()
{
    auto* shadow = new QGraphicsDropShadowEffect(this);
    // The effect's blur is a diameter-like extent; twice the radius matches a Gaussian of that radius.
    shadow->setBlurRadius(look_.shadowRadius * 2);
    shadow->setOffset(0, look_.shadowOffset);
    shadow->setColor(look_.shadow);
    // The widget takes ownership and deletes the effect set before, so repeated calls leave just
    // one.
    setGraphicsEffect(shadow);
}

void SectionBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, SettingsStyle::named(accent_, look_.startOpacity));
    gradient.setColorAt(1, SettingsStyle::named(accent_, look_.endOpacity));
    QPainterPath tile;
    tile.addRoundedRect(QRectF(rect()), look_.radius, look_.radius);
    painter.fillPath(tile, gradient);

    // A symbolSize of 14 asks for 16 pixels (16.1 rounded). An unknown symbol gives an empty
    // pixmap, and the tile stays bare.
    const QPixmap icon = SymbolIcon::pixmap(symbol_, qRound(look_.symbolSize * 1.15), Qt::white, devicePixelRatioF());
    const QSizeF iconSize = icon.deviceIndependentSize();
    // Centred in logical pixels: a 16-pixel icon on a 28-pixel tile starts at 6.
    painter.drawPixmap(QPointF((width() - iconSize.width()) / 2, (height() - iconSize.height()) / 2), icon);
}
