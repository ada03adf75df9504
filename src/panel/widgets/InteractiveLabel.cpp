/*
 * Shows the text in one of two colours and turns a left press into clicked. The enter and leave
 * events and both setters end in applyColor, which writes the colour chosen by textColor into the
 * palette.
 */
#include "panel/widgets/InteractiveLabel.h"

#include <QMouseEvent>
#include <QPainter>

InteractiveLabel::InteractiveLabel(QWidget* parent)
    : QLabel(parent)
    , baseColor_(palette().color(QPalette::WindowText))
    , hoverColor_(palette().color(QPalette::PlaceholderText))
{
    setCursor(Qt::PointingHandCursor);
    setTextInteractionFlags(Qt::NoTextInteraction);
    applyColor();
}

void InteractiveLabel::setBaseColor(const QColor& color)
{
    baseColor_ = color;
    applyColor();
}

void InteractiveLabel::setHoverColor(const QColor& color)
{
    hoverColor_ = color;
    applyColor();
}

QColor InteractiveLabel::textColor() const
{
    return hovered_ ? hoverColor_ : baseColor_;
}

void InteractiveLabel::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    applyColor();
    QLabel::enterEvent(event);
}

void InteractiveLabel::leaveEvent(QEvent* event)
{
    hovered_ = false;
    applyColor();
    QLabel::leaveEvent(event);
}

void InteractiveLabel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QLabel::mousePressEvent(event);
        return;
    }
    // An accepted press is not passed on to the parent widget.
    event->accept();
    Q_EMIT clicked();
}

void InteractiveLabel::paintEvent(QPaintEvent* event)
{
    // The fill comes before the label's own painting, so the text lies on top. The block ends this
    // painter before QLabel opens its own on the same widget.
    if (fillColor.alpha() > 0) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fillColor);
        painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    }
    QLabel::paintEvent(event);
}

void InteractiveLabel::applyColor()
{
    // Changes a copy of the present palette, so the other roles keep their colours.
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, textColor());
    setPalette(colours);
}
