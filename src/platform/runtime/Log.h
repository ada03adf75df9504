#pragma once

#include <QString>
#include <functional>

namespace platform {

// The program's log: one line per event on standard output, UTF-8, flushed at once; a line's control
// characters are written as escapes (see escaped()), so that no text it quotes can split it or forge
// another. Never pass a secret value to it.
class Log {
public:
    // A line longer than this (in UTF-16 code units) is cut, with how much was left out: a page or a
    // request can make a value as long as it likes. Room for the longest detail logged on purpose (an
    // error text of the service, up to 4,096 characters) with its line.
    static constexpr qsizetype maxLineLength = 8000;

    static void line(const QString& text);
    // A flag as log lines write it: "true" or "false".
    static QString boolText(bool value);
    // A value that came from outside the program, fit for a log line: its control characters and the
    // line and paragraph separators are written as escapes (\n, \r, \t, \u001b, \u2028 and so on),
    // so it can neither start a line of its own nor steer a terminal that shows the log.
    static QString escaped(const QString& value);

    // Tests capture the log by installing a sink; an empty function restores stdout.
    using Sink = std::function<void(const QString&)>;
    static void setSink(Sink sink);
};

} // namespace platform
