#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

// What a page's head says about it, read in one pass over its tags: the title element, the meta tags and
// the JSON-LD scripts. Tags inside scripts, styles and comments are not tags. Safe to use on any thread.
class PageMarkup {
public:
    explicit PageMarkup(const QString& html);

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
    // A meta tag's property and name values and its content, in the order written.
    struct MetaAttribute {
        bool isContent = false;
        QString value;
    };
    using MetaTag = QList<MetaAttribute>;

    std::optional<QString> contentAfterName(const MetaTag& tag, const QString& name) const;
    std::optional<QString> contentBeforeName(const MetaTag& tag, const QString& name) const;

    QList<MetaTag> metaTags_;
    std::optional<QString> title_;
    QStringList jsonLDScripts_;
};
