#pragma once

#include <QString>

// Values bound for a sheet cell are one line.
class PreviewValueFormatter {
public:
    PreviewValueFormatter() = delete;

    // The text split at white space and line breaks, empty parts dropped, rejoined with single spaces.
    static QString singleLine(const QString& text);
};
