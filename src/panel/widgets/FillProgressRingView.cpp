/*
 * Draws a ring from two animated values: shownProgress_ sets the length of the arc, hoverAmount_
 * the glow and the line widths. setProgress and setHovered start the animations, whose steps store
 * the new value and ask for a repaint, and paintEvent reads both. currentProgress_ is the target
 * and can be ahead of shownProgress_ while an animation runs.
 */
#include "panel/widgets/FillProgressRingView.h"

#include "panel/widgets/PanelPalette.h"
#include "panel/widgets/SoftGlow.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {
// Linear, with amount from 0 to 1: between(7, 14, 0.5) is 10.5.
double between(double from, double to, double amount)
{
    return from + (to - from) * amount;
}
} // namespace

FillProgressRingView::FillProgressRingView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    progressAnimation_.setDuration(240);
    progressAnimation_.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&progressAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        shownProgress_ = value.toDouble();
        update();
    });
    hoverAnimation_.setDuration(250);
    connect(&hoverAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        hoverAmount_ = value.toDouble();
        update();
    });
}

void FillProgressRingView::setProgress(double progress, bool animated)
{
    const double next = std::clamp(progress, 0.0, 1.0);
    const double previous = currentProgress_;
    currentProgress_ = next;
    if (animated && std::abs(next - previous) > 0.001) {
        progressAnimation_.stop();
        progressAnimation_.setStartValue(previous);
        progressAnimation_.setEndValue(next);
        progressAnimation_.start();
    } else if (!animated || !isAnimating()) {
        // Reached by a call without animation, or by a change of at most 0.001 while nothing runs.
        // Such a tiny change during a run does not disturb it: the arc goes on to the earlier end
        // value, and only currentProgress_ takes the new one.
        progressAnimation_.stop();
        shownProgress_ = next;
    }
    update();
}

void FillProgressRingView::setHovered(bool hovered)
{
    hoverAnimation_.stop();
    // Starting from the present amount avoids a jump when the mouse leaves before the glow has
    // fully grown.
    hoverAnimation_.setStartValue(hoverAmount_);
    hoverAnimation_.setEndValue(hovered ? 1.0 : 0.0);
    hoverAnimation_.start();
}

double FillProgressRingView::glowRadius() const
{
    return between(7, 14, hoverAmount_);
}

double FillProgressRingView::glowOpacity() const
{
    return between(0.85, 1.0, hoverAmount_);
}

double FillProgressRingView::glowLineWidth() const
{
    return between(5, 7, hoverAmount_);
}

double FillProgressRingView::progressLineWidth() const
{
    return between(4, 5, hoverAmount_);
}

void FillProgressRingView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen covers half its width on each side of the circle, so the circle is drawn in by that
    // half and 1 more: 3 at rest, 3.5 when hovered. The wider glow pen, with halves of 2.5 and
    // 3.5, fits in this too.
    const double inset = progressLineWidth() * 0.5 + 1;
    const QRectF bounds = rect();
    const double radius = std::min(bounds.width(), bounds.height()) / 2 - inset;
    const QRectF circle(bounds.center().x() - radius, bounds.center().y() - radius, 2 * radius, 2 * radius);
    const QColor accent = PanelPalette::smartAccent();

    QPainterPath arc;
    arc.arcMoveTo(circle, 90);
    // Qt counts arc angles counter-clockwise, so the span is negative: a progress of 0.25 gives
    // -90 and ends at 3 o'clock.
    arc.arcTo(circle, 90, -360 * shownProgress_); // from 12 o'clock, clockwise

    if (shownProgress_ > 0) {
        QColor glow = accent;
        glow.setAlphaF(float(glowOpacity()));
        // The accent colour here matters for the sharp stroke only. Within SoftGlow the same
        // stroke is recoloured with the glow colour and its opacity.
        const QPen glowPen(accent, glowLineWidth(), Qt::SolidLine, Qt::RoundCap);
        SoftGlow::paint(painter, bounds, glow, glowRadius(), QPointF(),
                        [&](QPainter& target) { target.strokePath(arc, glowPen); });
        painter.strokePath(arc, glowPen);
    }
    QColor track = accent;
    track.setAlphaF(0.25f);
    painter.setPen(QPen(track, 4));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle);
    if (shownProgress_ > 0)
        painter.strokePath(arc, QPen(accent, progressLineWidth(), Qt::SolidLine, Qt::RoundCap));
}
