/*
 * Condenses a page's HTML into "Label: value" lines about the product, article or offer it
 * describes. extract first walks the page's JSON-LD scripts, then adds lines from meta tags, and
 * finally lets uniqueLines drop the repeats. The helpers append to one shared list, so the order
 * of calls is the order of the output and decides which of two equal lines survives. JSON values
 * become text through stringValue, and a value without text simply gives no line.
 */
#include "sources/StructuredData.h"

#include "sources/HTMLText.h"
#include "sources/PageMarkup.h"
#include "sources/SmartSourceManager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSet>
#include <cmath>

namespace {

// The single capture group is the script's body. It matches lazily, so it stops at the first
// closing tag; a greedy match would join two scripts into one text that does not parse. The class
// [\s\S] lets it run across line breaks.
const QString jsonLDPattern =
    QStringLiteral(R"(<script[^>]+type=["']application/ld\+json["'][^>]*>([\s\S]*?)</script>)");

// An object of one of these kinds (its @type, lower-cased, containing the word) always gives lines.
const QStringList contributingKinds{
    QStringLiteral("product"),  QStringLiteral("article"), QStringLiteral("newsarticle"),
    QStringLiteral("blogposting"), QStringLiteral("review"), QStringLiteral("aggregateoffer"),
    QStringLiteral("offer"),
};

// A price of 1299.0 becomes "1299", while 19.99 fails the trunc test and keeps its fraction.
// Infinity equals its own trunc, so isfinite has to rule it out, and the upper bound keeps the
// cast within qint64.
QString numberText(double number)
{
    // Whole numbers are written without a fraction, as JSON writers do.
    if (std::isfinite(number) && std::trunc(number) == number && std::fabs(number) < 9007199254740992.0)
        return QString::number(qint64(number));
    // The shortest digits that read back as the same double, so 19.99 does not turn into a long
    // tail of digits.
    return QString::number(number, 'g', QLocale::FloatingPointShortest);
}

// Callers pass lookups unchecked: a missing key gives an undefined value, for which stringValue
// returns none. The empty test also matters, since an array without usable elements gives an empty
// string, not none.
void appendIfPresent(const QString& label, const QJsonValue& value, QStringList& lines)
{
    const std::optional<QString> text = StructuredData::stringValue(value);
    if (text && !text->isEmpty())
        lines.append(label + QStringLiteral(": ") + *text);
}

// Accepts one offer or a list of them, nested lists included. Offers are not numbered or
// separated, so two offers in the same currency give the same Currency line twice, and uniqueLines
// later keeps one.
void collectOfferLines(const QJsonValue& value, QStringList& lines)
{
    if (value.isArray()) {
        for (const QJsonValue& element : value.toArray())
            collectOfferLines(element, lines);
        return;
    }
    if (!value.isObject())
        return;
    const QJsonObject offer = value.toObject();
    // Chosen by the key's presence: lowPrice is used only when there is no price key, so an offer
    // with just a lowPrice of 10 gives "Price: 10".
    appendIfPresent(QStringLiteral("Price"),
                    offer.contains(QStringLiteral("price")) ? offer.value(QStringLiteral("price"))
                                                            : offer.value(QStringLiteral("lowPrice")),
                    lines);
    appendIfPresent(QStringLiteral("Currency"), offer.value(QStringLiteral("priceCurrency")), lines);
    appendIfPresent(QStringLiteral("Availability"), offer.value(QStringLiteral("availability")), lines);
    appendIfPresent(QStringLiteral("Condition"), offer.value(QStringLiteral("itemCondition")), lines);
    // A seller may be an object with a name or plain text; both give the same line.
    const QJsonValue seller = offer.value(QStringLiteral("seller"));
    appendIfPresent(QStringLiteral("Seller"),
                    seller.isObject() ? seller.toObject().value(QStringLiteral("name")) : seller, lines);
}

void collectReviewLines(const QJsonValue& value, QStringList& lines)
{
    // A single review is wrapped in an array, so one loop serves both forms.
    const QJsonArray reviews = value.isArray() ? value.toArray() : QJsonArray{value};
    // The limit counts entries looked at, so an entry that is not an object still uses up a place.
    for (qsizetype index = 0; index < reviews.size() && index < StructuredData::maxReviews; ++index) {
        if (!reviews.at(index).isObject())
            continue;
        const QJsonObject review = reviews.at(index).toObject();
        appendIfPresent(QStringLiteral("Review"),
                        review.contains(QStringLiteral("reviewBody")) ? review.value(QStringLiteral("reviewBody"))
                                                                      : review.value(QStringLiteral("description")),
                        lines);
        const QJsonValue rating = review.value(QStringLiteral("reviewRating"));
        if (rating.isObject())
            appendIfPresent(QStringLiteral("Review Rating"), rating.toObject().value(QStringLiteral("ratingValue")),
                            lines);
    }
}

// Decides whether an object gives lines of its own; its members are walked either way. Matching by
// substring lets a full address ending in "Product" count, and also a list: ["Product", "Thing"]
// becomes "product, thing", which contains "product". Any other type, or none, still counts when a
// name or description is there.
bool contributes(const QJsonObject& object)
{
    const QString kind = StructuredData::stringValue(object.value(QStringLiteral("@type"))).value_or(QString()).toLower();
    for (const QString& word : contributingKinds) {
        if (kind.contains(word))
            return true;
    }
    return object.contains(QStringLiteral("name")) || object.contains(QStringLiteral("description"));
}

// Writes lines in a fixed order, whatever the order of the members in the JSON.
void appendObjectLines(const QJsonObject& object, QStringList& lines)
{
    appendIfPresent(QStringLiteral("Type"), object.value(QStringLiteral("@type")), lines);
    appendIfPresent(QStringLiteral("Name"), object.value(QStringLiteral("name")), lines);
    appendIfPresent(QStringLiteral("Headline"), object.value(QStringLiteral("headline")), lines);
    appendIfPresent(QStringLiteral("Description"), object.value(QStringLiteral("description")), lines);
    appendIfPresent(QStringLiteral("SKU"), object.value(QStringLiteral("sku")), lines);
    appendIfPresent(QStringLiteral("Category"), object.value(QStringLiteral("category")), lines);
    const QJsonValue brand = object.value(QStringLiteral("brand"));
    appendIfPresent(QStringLiteral("Brand"), brand.isObject() ? brand.toObject().value(QStringLiteral("name")) : brand,
                    lines);
    if (object.contains(QStringLiteral("offers")))
        collectOfferLines(object.value(QStringLiteral("offers")), lines);
    const QJsonValue rating = object.value(QStringLiteral("aggregateRating"));
    if (rating.isObject()) {
        const QJsonObject aggregate = rating.toObject();
        appendIfPresent(QStringLiteral("Rating"), aggregate.value(QStringLiteral("ratingValue")), lines);
        // ratingCount stands in when there is no reviewCount key, under the same label.
        appendIfPresent(QStringLiteral("Review Count"),
                        aggregate.contains(QStringLiteral("reviewCount")) ? aggregate.value(QStringLiteral("reviewCount"))
                                                                          : aggregate.value(QStringLiteral("ratingCount")),
                        lines);
    }
    if (object.contains(QStringLiteral("review")))
        collectReviewLines(object.value(QStringLiteral("review")), lines);
}

// Walks parsed JSON-LD: every object that describes something gives its lines, then its nested objects
// and arrays are walked (members in key order). An "@graph" is walked first; walking it a second time
// with the other members could only repeat its lines.
void collectStructuredLines(const QJsonValue& value, QStringList& lines)
{
    if (value.isArray()) {
        for (const QJsonValue& element : value.toArray())
            collectStructuredLines(element, lines);
        return;
    }
    if (!value.isObject())
        return;
    const QJsonObject object = value.toObject();
    const QString graphKey = QStringLiteral("@graph");
    if (object.contains(graphKey))
        collectStructuredLines(object.value(graphKey), lines);
    if (contributes(object))
        appendObjectLines(object, lines);
    // Offers and reviews already written by their parent are visited again here as objects in
    // their own right. That can add lines such as "Type: Offer" but not the price, which
    // appendObjectLines reads only through an "offers" member.
    for (auto member = object.constBegin(); member != object.constEnd(); ++member) {
        if (member.key() != graphKey && (member.value().isObject() || member.value().isArray()))
            collectStructuredLines(member.value(), lines);
    }
}

// A script's JSON as written; when that does not parse, as rendered HTML (pages that escape their
// JSON-LD with character references).
std::optional<QJsonDocument> parseJSONLD(const QString& script)
{
    // The raw text must be tried first: {"size":"5&quot; pipe"} is valid as written, but decoding
    // it would put a bare quote inside the string and break it. stringValue decodes such
    // references later, once the strings are separated.
    for (const QString& text : {script.trimmed(), HTMLText::decoded(script).trimmed()}) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
        if (error.error == QJsonParseError::NoError)
            return document;
    }
    return std::nullopt;
}

// The fallback is asked only when the first name yields no content at all.
std::optional<QString> metaWithFallback(const QString& name, const QString& fallback, const QString& html)
{
    if (auto content = PageMarkup::metaContent(name, html))
        return content;
    return PageMarkup::metaContent(fallback, html);
}

void appendMetaLine(const QString& label, const std::optional<QString>& content, QStringList& lines)
{
    if (content && !content->isEmpty())
        lines.append(label + QStringLiteral(": ") + *content);
}

} // namespace

QStringList StructuredData::extract(const QString& html)
{
    QStringList lines;
    // Each script is parsed on its own, so one that cannot be read is passed over and the others
    // still give lines.
    for (const QString& script : PageMarkup::captureGroups(jsonLDPattern, html)) {
        if (const auto document = parseJSONLD(script))
            collectStructuredLines(document->isArray() ? QJsonValue(document->array()) : QJsonValue(document->object()),
                                   lines);
    }
    // Meta lines follow the JSON-LD ones, so where both give "Brand: Acme" the JSON-LD line keeps
    // its earlier place.
    appendMetaLine(QStringLiteral("Site"),
                   metaWithFallback(QStringLiteral("og:site_name"), QStringLiteral("application-name"), html), lines);
    // Labelled apart from the JSON-LD "Name", so the same text can appear under both labels.
    appendMetaLine(QStringLiteral("Product Name"), PageMarkup::metaContent(QStringLiteral("og:title"), html), lines);
    appendMetaLine(QStringLiteral("Description"),
                   metaWithFallback(QStringLiteral("description"), QStringLiteral("og:description"), html), lines);
    appendMetaLine(QStringLiteral("Price"), PageMarkup::metaContent(QStringLiteral("product:price:amount"), html),
                   lines);
    appendMetaLine(QStringLiteral("Currency"), PageMarkup::metaContent(QStringLiteral("product:price:currency"), html),
                   lines);
    appendMetaLine(QStringLiteral("Availability"),
                   PageMarkup::metaContent(QStringLiteral("product:availability"), html), lines);
    appendMetaLine(QStringLiteral("Brand"), PageMarkup::metaContent(QStringLiteral("product:brand"), html), lines);
    return uniqueLines(lines);
}

// Gives the text of a JSON value, or none for null, undefined and objects; callers that want an
// object's name must look it up themselves.
std::optional<QString> StructuredData::stringValue(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return HTMLText::decoded(value.toString()).trimmed();
    case QJsonValue::Double:
        return numberText(value.toDouble());
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QJsonValue::Array: {
        QStringList texts;
        // Elements without text are left out, so ["Red", null, 5] gives "Red, 5".
        for (const QJsonValue& element : value.toArray()) {
            if (auto text = stringValue(element))
                texts.append(*text);
        }
        return texts.join(QStringLiteral(", "));
    }
    default:
        return std::nullopt;
    }
}

// Compares lines by their normalised, lower-cased form but keeps the first one's spelling: after
// "Price: 10 USD", a later "price:  10 usd" is dropped. The label is part of the comparison, so
// equal values under different labels both stay.
QStringList StructuredData::uniqueLines(const QStringList& lines)
{
    QStringList kept;
    QSet<QString> seen;
    for (const QString& line : lines) {
        const QString normalized = SmartSourceManager::normalizeRawText(line);
        if (normalized.isEmpty())
            continue;
        const QString key = normalized.toLower();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        kept.append(normalized);
    }
    return kept;
}
