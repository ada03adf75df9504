#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// Texts as log lines write them.
namespace LogText {

// The texts in list notation: in square brackets, each in double quotes with quotes, backslashes and
// control characters escaped, separated by a comma and a space.
QString quotedList(const QStringList& texts);

// An address without its user name and password (an address override or a captured page may carry
// them), fully encoded.
QString address(const QUrl& url);

} // namespace LogText
