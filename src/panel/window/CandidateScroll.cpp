#include "panel/window/CandidateScroll.h"

#include <QWheelEvent>
#include <cmath>

namespace {

constexpr double pointsPerStep = 12;
constexpr double pointsPerLine = 12;
// Wheels report eighths of a degree, 120 for one notch (one line).
constexpr double angleUnitsPerLine = 120;
// Events of one gesture come some 10 ms (touchpad) to 100 ms (a slowly turned wheel) apart; lifting and
// placing the fingers again or taking the wheel anew takes longer.
constexpr quint64 scrollGesturePauseMs = 200;

bool isPrecise(const QWheelEvent& event)
{
    return !event.pixelDelta().isNull();
}

} // namespace

double CandidateScroll::delta(const QWheelEvent& event)
{
    return isPrecise(event) ? event.pixelDelta().y() : event.angleDelta().y() / angleUnitsPerLine;
}

std::optional<CandidateScroll::Steps> CandidateScroll::take(const QWheelEvent& event)
{
    const quint64 time = event.timestamp();
    const bool afterAPause
        = event.phase() == Qt::NoScrollPhase && (time < lastTime_ || time - lastTime_ > scrollGesturePauseMs);
    lastTime_ = time;
    if (event.phase() == Qt::ScrollBegin || afterAPause)
        remainder_ = 0;
    remainder_ += delta(event) * (isPrecise(event) ? 1.0 : pointsPerLine);
    std::optional<Steps> steps;
    if (const int count = int(std::abs(remainder_) / pointsPerStep); count > 0) {
        steps = Steps{remainder_ < 0, count};
        remainder_ += (steps->down ? 1 : -1) * pointsPerStep * count;
    }
    if (event.phase() == Qt::ScrollEnd)
        remainder_ = 0;
    return steps;
}
