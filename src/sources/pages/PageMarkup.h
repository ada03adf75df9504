#pragma once

#include "sources/pages/WorkBudget.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

// What a page's head says about it, read in one pass over its tags: the title element, the meta tags and
// the JSON-LD scripts. Tags inside scripts, styles and comments are not tags. Each value is rendered once,
// when first asked for, and only its first maxValueCharacters count. What a hostile page could make
// it hold is bounded: at most maxMetaTags meta tags and maxJsonLDCharacters of JSON-LD scripts are kept.
// Safe to use on any thread; the budget must outlive it.
class PageMarkup {
public:
    // Far more than any title, description or price a person reads.
    static constexpr qsizetype maxValueCharacters = 64 * 1024;
    static constexpr qsizetype maxMetaTags = 10000;
    static constexpr qsizetype maxJsonLDCharacters = 2 * 1024 * 1024;

    // The page's HTML in UTF-8. Checks the budget as it reads (WorkBudget::Exceeded), and so do the
    // look-ups.
    PageMarkup(QByteArrayView html, const WorkBudget& budget);

    // The content of the first <meta> whose property or name is `name` (letter case ignored) with the
    // content written after the name, else of the first with the content written before it; rendered
    // and trimmed (possibly empty). None when no such tag has a non-empty content. A content stops at
    // the first quote or apostrophe.
    std::optional<QString> metaContent(const QString& name) const;
    // The text of the first <title> element, rendered and trimmed; none when absent, never closed or empty.
    std::optional<QString> extractTitle() const;
    // The text of every closed script of type application/ld+json, in page order.
    const QStringList& jsonLDScripts() const { return jsonLDScripts_; }

private:
    // A meta tag's property and name values and its content, in the order written; a content once
    // rendered keeps its text.
    struct MetaAttribute {
        bool isContent = false;
        QString value;
        mutable std::optional<QString> rendered;
    };
    using MetaTag = QList<MetaAttribute>;

    std::optional<QString> contentAfterName(const MetaTag& tag, const QString& name) const;
    std::optional<QString> contentBeforeName(const MetaTag& tag, const QString& name) const;
    // The usable content's text, rendered and trimmed; none when the content is not usable.
    std::optional<QString> renderedContent(const MetaAttribute& content) const;

    const WorkBudget& budget_;
    QList<MetaTag> metaTags_;
    std::optional<QString> title_;
    QStringList jsonLDScripts_;
};
