#pragma once

#include "panel/session/CandidateItem.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <optional>

// The texts the paste panel pastes.
namespace CandidatePaste {

// A queue entry's or a snippet's text; a Smart Source row pastes nothing.
std::optional<QString> text(const CandidateItem& item);
// The whole queue (newest first) from the oldest entry to the newest, joined by the separator, with no
// separator after the last entry.
QString wholeQueue(const QStringList& queue, QChar separator);

} // namespace CandidatePaste
