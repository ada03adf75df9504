/*
 * Draws "Label: value" lines from a page, first from its JSON-LD scripts and then from a fixed set
 * of meta tags. extract() parses each script and collectStructuredLines() walks it recursively;
 * objects that describe something go to appendObjectLines(), which hands offers and reviews to
 * collectors of their own. All lines pass through one Lines object that normalises them, drops
 * repeats and closes for good at the first line that does not fit. The order of the calls
 * therefore decides which lines a large page keeps.
 */
#include "sources/pages/StructuredData.h"

#include "common/GraphemeText.h"
#include "sources/pages/HTMLText.h"
#include "sources/pages/PageMarkup.h"
#include "sources/SmartSourceManager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSet>
#include <cmath>

namespace {

// An object of one of these kinds (its @type, lower-cased, containing the word) always gives lines.
const QStringList contributingKinds{
    QStringLiteral("product"),  QStringLiteral("article"), QStringLiteral("newsarticle"),
    QStringLiteral("blogposting"), QStringLiteral("review"), QStringLiteral("aggregateoffer"),
    QStringLiteral("offer"),
};

// Gives 19.0 as "19" and 19.99 as "19.99". The limit is 2^53, up to which a double holds each
// whole number exactly; it also keeps the cast to qint64 in range. Anything else takes the
// shortest form that reads back as the same number.
QString numberText(double number)
{
    // Whole numbers are written without a fraction, as JSON writers do.
    if (std::isfinite(number) && std::trunc(number) == number && std::fabs(number) < 9007199254740992.0)
        return QString::number(qint64(number));
    return QString::number(number, 'g', QLocale::FloatingPointShortest);
}

// The text in lower case; plain ASCII, as most lines are, without the Unicode case tables.
QString lowerCased(const QString& text)
{
    QString lower = text;
    // data() detaches the copy, so the loop writes to lower alone and text is still intact for
    // toLower() below.
    char16_t* data = reinterpret_cast<char16_t*>(lower.data());
    for (qsizetype i = 0; i < lower.size(); ++i) {
        // One character outside ASCII gives up the loop and redoes the whole text, so "Größe" is
        // lowered by the Unicode rules throughout.
        if (data[i] >= 0x80)
            return text.toLower();
        if (data[i] >= u'A' && data[i] <= u'Z')
            data[i] = char16_t(data[i] + (u'a' - u'A'));
    }
    return lower;
}

// The lines of a page as they are found: normalised, de-duplicated, cut and counted; full once the
// next line does not fit. Checks the budget now and then.
class Lines {
public:
    explicit Lines(const WorkBudget& budget)
        : budget_(budget)
    {
    }

    const WorkBudget& budget() const { return budget_; }
    bool isFull() const { return full_; }

    void add(const QString& line)
    {
        if (full_)
            return;
        // Normalised before it is cut, so the limit applies to the text as kept. The key below
        // comes from the cut text: two long lines that differ only past the limit count as
        // repeats.
        const QString normalized = GraphemeText::truncated(SmartSourceManager::normalizeRawText(line),
                                                           StructuredData::maxLineCharacters);
        if (normalized.isEmpty())
            return;
        // Only the key is lowered. Of "Brand: ACME" and "Brand: Acme" the first is kept, in its
        // own spelling.
        const QString key = lowerCased(normalized);
        if (seen_.contains(key))
            return;
        // The 1 stands for the line feed that joins a line to the one before: lines of 10 and 5
        // characters take 10 + 6 = 16.
        const qsizetype length = GraphemeText::count(normalized) + (kept_.isEmpty() ? 0 : 1);
        if (characters_ + length > StructuredData::maxCharacters) {
            // Stays set: a shorter line that would still fit is refused too, and the walkers see
            // isFull() and stop. A line that reaches the limit exactly is still taken.
            full_ = true;
            return;
        }
        characters_ += length;
        seen_.insert(key);
        kept_.append(normalized);
    }

    // Called for each JSON value walked.
    void visited()
    {
        // The budget is looked at once in 1024 values, which keeps the check cheap on large
        // scripts.
        if (++visits_ % 1024 == 0)
            budget_.check();
    }

    const QStringList& kept() const { return kept_; }

private:
    const WorkBudget& budget_;
    QStringList kept_;
    QSet<QString> seen_;
    qsizetype characters_ = 0;
    unsigned visits_ = 0;
    bool full_ = false;
};

// A missing key arrives as an undefined value and gives no text, so callers can pass on what
// value() returns without testing it first.
void appendIfPresent(const QString& label, const QJsonValue& value, Lines& lines)
{
    const std::optional<QString> text = StructuredData::stringValue(value, lines.budget());
    if (text && !text->isEmpty())
        lines.add(label + QStringLiteral(": ") + *text);
}

// Takes a single offer or an array of them, nested arrays included; anything else, such as an
// address given as text, adds nothing. The general walk meets these offers again as nested
// objects, but there only for the fields that appendObjectLines() reads, which do not include the
// price.
void collectOfferLines(const QJsonValue& value, Lines& lines)
{
    lines.visited();
    if (value.isArray()) {
        for (const QJsonValue& element : value.toArray()) {
            if (lines.isFull())
                return;
            collectOfferLines(element, lines);
        }
        return;
    }
    if (!value.isObject())
        return;
    const QJsonObject offer = value.toObject();
    // lowPrice stands in only when there is no price key at all: {"lowPrice": 5} gives "Price: 5".
    appendIfPresent(QStringLiteral("Price"),
                    offer.contains(QStringLiteral("price")) ? offer.value(QStringLiteral("price"))
                                                            : offer.value(QStringLiteral("lowPrice")),
                    lines);
    appendIfPresent(QStringLiteral("Currency"), offer.value(QStringLiteral("priceCurrency")), lines);
    appendIfPresent(QStringLiteral("Availability"), offer.value(QStringLiteral("availability")), lines);
    appendIfPresent(QStringLiteral("Condition"), offer.value(QStringLiteral("itemCondition")), lines);
    // A seller may be an object with a name or the name itself. An object without a name gives no
    // line.
    const QJsonValue seller = offer.value(QStringLiteral("seller"));
    appendIfPresent(QStringLiteral("Seller"),
                    seller.isObject() ? seller.toObject().value(QStringLiteral("name")) : seller, lines);
}

void collectReviewLines(const QJsonValue& value, Lines& lines)
{
    // A single review is wrapped in an array of one, so both forms go through the same loop.
    const QJsonArray reviews = value.isArray() ? value.toArray() : QJsonArray{value};
    // The limit is on the elements looked at, not on the lines made: an entry that is not an
    // object is skipped but still takes a place.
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

bool contributes(const QJsonObject& object, const std::optional<QString>& type)
{
    const QString kind = type.value_or(QString()).toLower();
    for (const QString& word : contributingKinds) {
        if (kind.contains(word))
            return true;
    }
    return object.contains(QStringLiteral("name")) || object.contains(QStringLiteral("description"));
}

// The order is fixed and matters near the limit: once a line does not fit, the fields after it are
// lost. Type comes first, and the offers go before ratings and reviews.
void appendObjectLines(const QJsonObject& object, const std::optional<QString>& type, Lines& lines)
{
    if (type && !type->isEmpty())
        lines.add(QStringLiteral("Type: ") + *type);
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
        // ratingCount is used only when there is no reviewCount key.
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
// with the other members could only repeat its lines. The walk ends once the lines are full.
void collectStructuredLines(const QJsonValue& value, Lines& lines)
{
    lines.visited();
    if (lines.isFull())
        return;
    if (value.isArray()) {
        for (const QJsonValue& element : value.toArray()) {
            if (lines.isFull())
                return;
            collectStructuredLines(element, lines);
        }
        return;
    }
    if (!value.isObject())
        return;
    const QJsonObject object = value.toObject();
    const QString graphKey = QStringLiteral("@graph");
    if (object.contains(graphKey))
        collectStructuredLines(object.value(graphKey), lines);
    // The type may be a list: ["Product", "Car"] becomes "Product, Car", which serves both as the
    // Type line and for choosing the kind.
    const std::optional<QString> type = StructuredData::stringValue(object.value(QStringLiteral("@type")), lines.budget());
    if (contributes(object, type))
        appendObjectLines(object, type, lines);
    for (auto member = object.constBegin(); member != object.constEnd() && !lines.isFull(); ++member) {
        const QJsonValue nested = member.value();
        // Members already read by appendObjectLines(), such as brand or offers, are walked again,
        // since they can hold further objects worth a line; what repeats is dropped by Lines. The
        // recursion goes as deep as the JSON is nested, which Qt's parser limits.
        if ((nested.isObject() || nested.isArray()) && member.key() != graphKey)
            collectStructuredLines(nested, lines);
    }
}

// A script's JSON as written; when that does not parse, as rendered HTML (pages that escape their
// JSON-LD with character references).
std::optional<QJsonDocument> parseJSONLD(const QString& script, const WorkBudget& budget)
{
    const auto parsed = [](const QString& text) -> std::optional<QJsonDocument> {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError)
            return std::nullopt;
        return document;
    };
    // The text as written has to be tried first: {"name":"5&quot; disc"} parses as it stands,
    // while rendering it first would put a bare quote inside the string and break the JSON.
    if (auto document = parsed(script.trimmed()))
        return document;
    // Parsing cannot be interrupted, so the budget is checked between the two attempts.
    budget.check();
    return parsed(HTMLText::decoded(script, budget).trimmed());
}

// A content that renders to an empty text still counts as found: the fallback is not asked, and
// extract() then adds no line.
std::optional<QString> metaWithFallback(const PageMarkup& page, const QString& name, const QString& fallback)
{
    if (auto content = page.metaContent(name))
        return content;
    return page.metaContent(fallback);
}

} // namespace

QStringList StructuredData::extract(const PageMarkup& page, const WorkBudget& budget)
{
    Lines lines(budget);
    for (const QString& script : page.jsonLDScripts()) {
        if (lines.isFull())
            break;
        // A script that parses in neither form is passed over, and the next one is still read.
        if (const auto document = parseJSONLD(script, budget))
            collectStructuredLines(document->isArray() ? QJsonValue(document->array()) : QJsonValue(document->object()),
                                   lines);
    }
    // The contents are looked up while the array is built, even if the lines are already full.
    // Coming after the scripts, a meta line that equals one of theirs is dropped as a repeat;
    // og:title has a label of its own and so stays beside a Name line with the same text.
    const struct {
        const char* label;
        std::optional<QString> content;
    } metaLines[] = {
        {"Site", metaWithFallback(page, QStringLiteral("og:site_name"), QStringLiteral("application-name"))},
        {"Product Name", page.metaContent(QStringLiteral("og:title"))},
        {"Description", metaWithFallback(page, QStringLiteral("description"), QStringLiteral("og:description"))},
        {"Price", page.metaContent(QStringLiteral("product:price:amount"))},
        {"Currency", page.metaContent(QStringLiteral("product:price:currency"))},
        {"Availability", page.metaContent(QStringLiteral("product:availability"))},
        {"Brand", page.metaContent(QStringLiteral("product:brand"))},
    };
    for (const auto& meta : metaLines) {
        if (meta.content && !meta.content->isEmpty())
            lines.add(QLatin1String(meta.label) + QStringLiteral(": ") + *meta.content);
    }
    return lines.kept();
}

std::optional<QString> StructuredData::stringValue(const QJsonValue& value, const WorkBudget& budget)
{
    switch (value.type()) {
    case QJsonValue::String:
        // Cut before rendering, so the work is bounded by what is kept and not by what the page
        // wrote.
        return HTMLText::decoded(value.toString().left(PageMarkup::maxValueCharacters), budget).trimmed();
    case QJsonValue::Double:
        return numberText(value.toDouble());
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QJsonValue::Array: {
        // Joined only as far as a line can keep.
        QString joined;
        // Elements that give no text are left out: ["a", null, 2] becomes "a, 2". An array with no
        // usable element gives an empty text and not none, which is why callers test for both.
        for (const QJsonValue& element : value.toArray()) {
            // Tested before each element, so the joined text can pass the limit by the last one
            // added; Lines cuts it to length later.
            if (joined.size() > PageMarkup::maxValueCharacters)
                break;
            if (auto text = stringValue(element, budget))
                joined += (joined.isEmpty() ? QString() : QStringLiteral(", ")) + *text;
        }
        return joined;
    }
    // Null, undefined and object values have no text of their own; callers that accept an object,
    // as for brand or seller, take its name first.
    default:
        return std::nullopt;
    }
}
