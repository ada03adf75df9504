#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Pattern look-ups in a page's HTML source: the title element and meta tags. Matching ignores case.
// Safe to use on any thread.
class PageMarkup {
public:
    PageMarkup() = delete;

    // Capture group 1 of every match of the pattern, in order; empty when the pattern does not compile.
    static QStringList captureGroups(const QString& pattern, const QString& text);
    // The content of the first <meta> whose property or name is `name`, with the content written after
    // or, failing that, before the name; its markup rendered and trimmed (possibly empty). None when no
    // such tag has a content. A content stops at the first quote or apostrophe.
    static std::optional<QString> metaContent(const QString& name, const QString& html);
    // The text of the first <title> element, rendered and trimmed; none when absent or empty.
    static std::optional<QString> extractTitle(const QString& html);
};
