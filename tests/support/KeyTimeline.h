#pragma once

#include "platform/fake/KeyNames.h"
#include "platform/fake/Recorder.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>

namespace testsupport {

// What the recording keyboard journals for Ctrl+key sent to `target` (its WM_CLASS, or "none" for
// whatever has the focus): Ctrl down, the key down, the key up and Ctrl up, 10 ms apart from `at`.
inline QList<platform::fake::RecordedEvent> ctrlKey(std::chrono::milliseconds at, Qt::Key key, const QString& target)
{
    using namespace std::chrono_literals;
    const QString to = QStringLiteral(" -> ") + target;
    const QString ctrl = platform::fake::KeyNames::key(Qt::Key_Control);
    const QString name = platform::fake::KeyNames::key(key);
    return {
        {at, QStringLiteral("key down ") + ctrl + to},
        {at + 10ms, QStringLiteral("key down ") + name + to},
        {at + 20ms, QStringLiteral("key up ") + name + to},
        {at + 30ms, QStringLiteral("key up ") + ctrl + to},
    };
}

// Recorded events as "<ms> <what>" lines.
inline QStringList timelineLines(const QList<platform::fake::RecordedEvent>& events)
{
    QStringList lines;
    for (const platform::fake::RecordedEvent& event : events)
        lines.append(QString::number(event.at.count()) + u' ' + event.what);
    return lines;
}

// The same events as "<ms> <what>" lines.
inline QStringList ctrlKeyLines(std::chrono::milliseconds at, Qt::Key key, const QString& target)
{
    return timelineLines(ctrlKey(at, key, target));
}

// What the recording keyboard journals for a key pressed without modifiers: down, and up 10 ms later.
inline QStringList keyLines(std::chrono::milliseconds at, Qt::Key key, const QString& target)
{
    using namespace std::chrono_literals;
    const QString to = QStringLiteral(" -> ") + target;
    const QString name = platform::fake::KeyNames::key(key);
    return timelineLines(
        {{at, QStringLiteral("key down ") + name + to}, {at + 10ms, QStringLiteral("key up ") + name + to}});
}

} // namespace testsupport
