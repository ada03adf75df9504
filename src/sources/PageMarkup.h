#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Pattern look-ups in a page's HTML source: the title element and meta tags. Matching ignores case.
// Made once per page (it notes where the meta tags start); safe to use on any thread.
class PageMarkup {
public:
    explicit PageMarkup(QString html);

    const QString& html() const { return html_; }
    // The content of the first <meta> whose property or name is `name`, with the content written after
    // or, failing that, before the name; its markup rendered and trimmed (possibly empty). None when no
    // such tag has a content. A content stops at the first quote or apostrophe.
    std::optional<QString> metaContent(const QString& name) const;
    // The text of the first <title> element, rendered and trimmed; none when absent or empty.
    std::optional<QString> extractTitle() const;

    // Capture group 1 of every match of the pattern, in order; empty when the pattern does not compile.
    static QStringList captureGroups(const QString& pattern, const QString& text);

private:
    // How far from a "<meta" at `start` a meta pattern can reach.
    qsizetype reachOfMetaPattern(qsizetype start) const;

    QString html_;
    // Where each "<meta" begins: the only places a meta pattern can match.
    QList<qsizetype> metaStarts_;
};
