#pragma once

#include <QtGlobal>
#include <optional>

class QWheelEvent;

// Scrolling over the paste panel's list turned into whole selection steps: 12 points a step, a wheel's
// line counting as 12 points. What a gesture leaves over is kept for its next event and dropped when a
// gesture begins or ends; without scroll phases (wheels, and touchpads on X11) a pause ends a gesture.
class CandidateScroll {
public:
    struct Steps {
        bool down = false;
        int count = 0;
    };

    // The vertical delta of an event in points, positive upwards; 0.01 or less is no scrolling.
    static double delta(const QWheelEvent& event);
    // Takes one event's delta; the whole steps it completes, if any.
    std::optional<Steps> take(const QWheelEvent& event);
    // Deltas not yet turned into steps.
    double remainder() const { return remainder_; }

private:
    double remainder_ = 0;
    // The time of the last event (event time, ms).
    quint64 lastTime_ = 0;
};
