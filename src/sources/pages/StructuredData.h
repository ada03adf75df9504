#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>

class PageMarkup;

// The structured facts of a page as "Label: value" lines: schema.org objects from its JSON-LD scripts
// (type, name, headline, description, SKU, category, brand, offers, rating, up to 5 reviews of a list),
// then the commerce meta tags (site, product name, description, price, currency, availability, brand).
// Safe to use on any thread.
class StructuredData {
public:
    StructuredData() = delete;

    static constexpr qsizetype maxReviews = 5;

    // The page's lines, de-duplicated.
    static QStringList extract(const PageMarkup& page);
    // A JSON value as line text: a string rendered and trimmed, a number as written, a boolean as 1 or
    // 0, an array as its elements' texts joined by ", "; none for objects and null.
    static std::optional<QString> stringValue(const QJsonValue& value);
    // The lines normalised, without empty ones and without repeats that differ only in letter case
    // (the first is kept), in their order.
    static QStringList uniqueLines(const QStringList& lines);
};
