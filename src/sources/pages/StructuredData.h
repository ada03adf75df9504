#pragma once

#include "sources/pages/WorkBudget.h"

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
    // A line longer than this many characters is cut, with "…": a review or description a person reads.
    static constexpr qsizetype maxLineCharacters = 1000;
    // The lines of a page together, as many as the visible text may have: the lines that do not fit are
    // left out.
    static constexpr qsizetype maxCharacters = 24000;

    // The page's lines, normalised, without empty ones and without repeats that differ only in letter
    // case (the first is kept), in their order, within the limits above. Checks the budget
    // (WorkBudget::Exceeded).
    static QStringList extract(const PageMarkup& page, const WorkBudget& budget);
    // A JSON value as line text: a string rendered and trimmed, a number as written, a boolean as 1 or
    // 0, an array as its elements' texts joined by ", "; none for objects and null. A text is read only
    // as far as a line can keep.
    static std::optional<QString> stringValue(const QJsonValue& value, const WorkBudget& budget);
};
