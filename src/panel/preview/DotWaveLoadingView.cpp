/*
 * Draws three bobbing dots from a single looping animation. The animation serves only as a clock:
 * each of its ticks asks for a repaint, and the paint works out every dot's offset and opacity
 * afresh from the elapsed time. Starting and stopping set the flag that chooses between the wave
 * and the resting look.
 */
#include "panel/preview/DotWaveLoadingView.h"

#include "panel/widgets/PanelPalette.h"

#include <QEasingCurve>
#include <QPainter>
#include <cmath>

namespace {

// Each dot moves from 3 above its rest to 3 below in 0.42 s and back, fading from 0.48 to full.
constexpr double halfPeriod = 0.42;
// The dot at index 2 therefore joins 0.22 s after the dot at index 0.
constexpr double delayPerDot = 0.11;
constexpr double travel = 3;
constexpr double lowestOpacity = 0.48;
// One loop equals two half periods, 2 * 0.42 s, written in milliseconds.
constexpr int loopMilliseconds = 840;

double easeInOut(double progress)
{
    // Built on the first call and kept, since each dot asks for it on every repaint.
    static const QEasingCurve curve = [] {
        QEasingCurve made(QEasingCurve::BezierSpline);
        made.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
        return made;
    }();
    return curve.valueForProgress(progress);
}

} // namespace

DotWaveLoadingView::DotWaveLoadingView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    wave_.setStartValue(0.0);
    wave_.setEndValue(1.0);
    wave_.setDuration(loopMilliseconds);
    wave_.setLoopCount(-1);
    connect(&wave_, &QVariantAnimation::valueChanged, this, [this] { QWidget::update(); });
}

void DotWaveLoadingView::startAnimating()
{
    // A second start while running must not restart the clock, or the dots would jump.
    if (isAnimating_)
        return;
    isAnimating_ = true;
    wave_.start();
    QWidget::update();
}

void DotWaveLoadingView::stopAnimating()
{
    isAnimating_ = false;
    wave_.stop();
    QWidget::update();
}

DotWaveLoadingView::DotState DotWaveLoadingView::dotState(int index, double seconds)
{
    const double own = seconds - index * delayPerDot;
    if (own < 0)
        return {};
    const double phase = std::fmod(own, 2 * halfPeriod);
    // Rises from 0 to 1 in the first half and falls back in the second. Dot 1 at 0.74 s has an own
    // time of 0.63, so (0.84 - 0.63) / 0.42 = 0.5, which gives offset 0 and opacity 0.74.
    const double forward = phase < halfPeriod ? phase / halfPeriod : (2 * halfPeriod - phase) / halfPeriod;
    const double eased = easeInOut(forward);
    return DotState{-travel + 2 * travel * eased, lowestOpacity + (1 - lowestOpacity) * eased};
}

QPointF DotWaveLoadingView::dotCentre(int index) const
{
    const double rowWidth = dotCount * dotSide + (dotCount - 1) * dotGap;
    const double firstLeft = width() / 2.0 - rowWidth / 2;
    return QPointF(firstLeft + index * (dotSide + dotGap) + dotSide / 2, height() / 2.0);
}

double DotWaveLoadingView::elapsedSeconds() const
{
    // Finished loops are counted in, so the time keeps growing and the delayed dots do not go back
    // to rest at each new loop.
    return (wave_.currentLoop() * loopMilliseconds + wave_.currentLoopTime()) / 1000.0;
}

void DotWaveLoadingView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(PanelPalette::smartAccent());
    for (int index = 0; index < dotCount; ++index) {
        const DotState dot = isAnimating_ ? dotState(index, elapsedSeconds()) : DotState{};
        painter.setOpacity(dot.opacity);
        const QPointF centre = dotCentre(index) + QPointF(0, dot.offsetY);
        painter.drawEllipse(centre, dotSide / 2, dotSide / 2);
    }
}
