#pragma once

#include <QList>
#include <QString>
#include <chrono>

namespace platform::fake {

// One thing a fake facility was asked to do, with the fake time at which it happened.
struct RecordedEvent {
    std::chrono::milliseconds at{0};
    QString what;

    bool operator==(const RecordedEvent&) const = default;
};

// The shared journal of the fakes, so a test can check what happened in which order and when.
class Recorder {
public:
    void record(std::chrono::milliseconds at, QString what) { events_.append({at, std::move(what)}); }
    const QList<RecordedEvent>& events() const { return events_; }
    // The descriptions alone, in order.
    QStringList descriptions() const;
    void clear() { events_.clear(); }

private:
    QList<RecordedEvent> events_;
};

} // namespace platform::fake
