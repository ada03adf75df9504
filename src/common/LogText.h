#pragma once

#include <QString>
#include <QStringList>

// Texts as log lines write them.
namespace LogText {

// The texts in list notation: in square brackets, each in double quotes with quotes, backslashes and
// control characters escaped, separated by a comma and a space.
QString quotedList(const QStringList& texts);

} // namespace LogText
