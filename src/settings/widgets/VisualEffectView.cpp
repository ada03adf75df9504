/*
 * Fills the whole widget with its palette's current Window colour at each paint.
 */
#include "settings/widgets/VisualEffectView.h"

#include <QPainter>

VisualEffectView::VisualEffectView(QWidget* parent)
    : QWidget(parent)
{
}

void VisualEffectView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
}
