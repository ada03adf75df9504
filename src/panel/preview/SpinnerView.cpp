/*
 * Draws eight spokes in a ring, with the brightest place moving round once every 800 milliseconds.
 * An endless animation runs from 0 to the spoke count, each change of its value requests a
 * repaint, and paintEvent reads the leading spoke from the current value. Starting and stopping
 * touch only the animation; showing and hiding are left to the caller.
 */
#include "panel/preview/SpinnerView.h"

#include <QPainter>
#include <cmath>

namespace {

constexpr int spokeCount = 8;
constexpr int turnMilliseconds = 800;

} // namespace

SpinnerView::SpinnerView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    rotation_.setStartValue(0);
    rotation_.setEndValue(spokeCount);
    rotation_.setDuration(turnMilliseconds);
    rotation_.setLoopCount(-1);
    connect(&rotation_, &QVariantAnimation::valueChanged, this, [this] { QWidget::update(); });
    hide();
}

void SpinnerView::startAnimation()
{
    if (!isAnimating())
        rotation_.start();
}

void SpinnerView::stopAnimation()
{
    rotation_.stop();
}

void SpinnerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    painter.translate(width() / 2.0, height() / 2.0);
    // The animation's end value 8 folds back to spoke 0, so the turn closes without a ninth step.
    const int lead = int(std::floor(rotation_.currentValue().toDouble())) % spokeCount;
    QPen pen(Qt::white, side * 0.1, Qt::SolidLine, Qt::RoundCap);
    for (int spoke = 0; spoke < spokeCount; ++spoke) {
        // The leading spoke is brightest, the ones behind it fade.
        const int behind = (lead - spoke + spokeCount) % spokeCount;
        QColor colour = Qt::white;
        // With spoke 2 leading, spoke 1 is one behind at 0.9, and spoke 3 is seven behind at 0.3,
        // the faintest.
        colour.setAlphaF(float(1.0 - 0.1 * behind));
        pen.setColor(colour);
        painter.setPen(pen);
        // Each spoke turns from the unrotated state; without the restore the angles would add up.
        painter.save();
        painter.rotate(360.0 * spoke / spokeCount);
        // The outer end at 0.42 plus half the pen's width, 0.05, stays within half the side, so
        // the round cap is not cut off.
        painter.drawLine(QPointF(0, -side * 0.22), QPointF(0, -side * 0.42));
        painter.restore();
    }
}
