#pragma once

#include "platform/KeyCodes.h"
#include "platform/fake/Recorder.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>

namespace testsupport {

// What the recording keyboard journals for Ctrl+key sent to `target` (its WM_CLASS, or "none" for
// whatever has the focus): Ctrl down, the key down, the key up and Ctrl up, 10 ms apart from `at`.
inline QList<platform::fake::RecordedEvent> ctrlKey(std::chrono::milliseconds at, quint16 key, const QString& target)
{
    using namespace std::chrono_literals;
    const QString to = QStringLiteral(" -> ") + target;
    const quint16 ctrl = platform::KeyCode::command;
    return {
        {at, QStringLiteral("key down %1").arg(ctrl) + to},
        {at + 10ms, QStringLiteral("key down %1").arg(key) + to},
        {at + 20ms, QStringLiteral("key up %1").arg(key) + to},
        {at + 30ms, QStringLiteral("key up %1").arg(ctrl) + to},
    };
}

// The same events as "<ms> <what>" lines.
inline QStringList ctrlKeyLines(std::chrono::milliseconds at, quint16 key, const QString& target)
{
    QStringList lines;
    for (const platform::fake::RecordedEvent& event : ctrlKey(at, key, target))
        lines.append(QString::number(event.at.count()) + u' ' + event.what);
    return lines;
}

} // namespace testsupport
