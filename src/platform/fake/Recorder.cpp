/*
 * Copies the text of each event out of the journal, leaving the times behind.
 */
#include "platform/fake/Recorder.h"

#include <QStringList>

namespace platform::fake {

QStringList Recorder::descriptions() const
{
    QStringList list;
    for (const RecordedEvent& event : events_)
        list.append(event.what);
    return list;
}

} // namespace platform::fake
