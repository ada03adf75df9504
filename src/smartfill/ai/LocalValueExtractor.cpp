/*
 * Finds a value for a field label in a source's raw text by searching its lines and matching
 * patterns. The canonical form of the label selects a route; the value beside one of the route's
 * labels comes first, then the route's further candidates in order, and the first non-empty one is
 * returned. A label without a route is searched for as it stands. The split lines and the results
 * of routes are kept per source, so that further labels on the same source do not repeat the work.
 */
#include "smartfill/ai/LocalValueExtractor.h"

#include "common/GraphemeText.h"
#include "smartfill/PreviewValueFormatter.h"
#include "smartfill/ai/SmartFillPrompt.h"

#include <QRegularExpression>
#include <QUrl>
#include <functional>
#include <vector>

namespace {

// A derived candidate of a route, read from the source and its lines.
using Candidate = std::function<std::optional<QString>(const SmartSource& source, const SourceLines& lines)>;

// Keywords are compared with a canonical label as they are, so they must be written in canonical
// form: lower case, words separated by one space. The labels are made canonical during the search
// and may be written as a page shows them.
struct Route {
    QStringList keywords;
    QStringList labels;
    std::vector<Candidate> further;
};

// The first match of the pattern anywhere in the raw text, ignoring case, on one line.
Candidate pattern(const char* expression)
{
    // Compiled once, when the route table is built, and then shared by every call of the returned
    // function.
    const QRegularExpression regex(QString::fromUtf8(expression),
                                   QRegularExpression::CaseInsensitiveOption
                                       | QRegularExpression::UseUnicodePropertiesOption);
    return [regex](const SmartSource& source, const SourceLines&) -> std::optional<QString> {
        const QRegularExpressionMatch match = regex.match(source.rawText);
        if (!match.hasMatch())
            return std::nullopt;
        return PreviewValueFormatter::singleLine(match.captured()).trimmed();
    };
}

std::optional<QString> platformName(const SmartSource&, const SourceLines& lines)
{
    return LocalValueExtractor::platformNameFromRawText(lines);
}

std::optional<QString> description(const SmartSource&, const SourceLines& lines)
{
    return LocalValueExtractor::descriptionFallback(lines);
}

// Tried from the top; the first route with a keyword inside the canonical label wins.
const std::vector<Route>& routes()
{
    // Built on the first call and not changed afterwards, so the addresses of its routes and
    // candidates can serve as cache keys. The order decides between overlapping keywords: "Store
    // Rating" takes the shop route, because "store" stands above "rating".
    static const std::vector<Route> table = {
        {{"product name", "title", "item name", "商品名"},
         {"Product Name", "Name", "Title", "Page Title", "商品名", "製品名"},
         {}},
        {{"price", "価格", "値段"},
         {"Price", "Sale Price", "Current Price", "価格", "税込", "販売価格"},
         {pattern("[¥￥]\\s?[0-9][0-9,]*(?:\\s?税込)?"), pattern("[0-9][0-9,]*\\s?円(?:\\s?税込)?")}},
        {{"platform", "shopping", "seller", "store", "ショップ"},
         {"Site", "Seller", "Store", "Platform", "Shop", "販売元", "出品者", "ショップ"},
         {platformName}},
        {{"rating", "star", "評価"},
         {"Rating", "Review Rating", "評価", "星評価"},
         {pattern("[0-5](?:\\.[0-9])?\\s*(?:out of\\s*5|/5|星|つ星)"), pattern("星\\s*5\\s*つ中\\s*[0-5](?:\\.[0-9])?")}},
        {{"reviews", "review count", "レビュー", "口コミ"},
         {"Review Count", "Ratings Count", "Reviews", "レビュー件数", "評価数"},
         {pattern("[0-9][0-9,]*\\s*(?:reviews|ratings|レビュー|件)")}},
        {{"review summary", "summary", "要約"}, {"Review", "Review Summary", "レビュー", "口コミ"}, {description}},
        {{"overview", "description", "概要", "説明"},
         {"Description", "Overview", "Product Overview", "商品説明", "概要", "説明"},
         {description}},
    };
    return table;
}

const Route* routeFor(const QString& canonicalLabel)
{
    for (const Route& route : routes()) {
        for (const QString& keyword : route.keywords) {
            if (canonicalLabel.contains(keyword))
                return &route;
        }
    }
    return nullptr;
}

const QString& sourceURLKey()
{
    static const QString key = QStringLiteral("Source URL");
    return key;
}

bool isTrimmedAway(QChar c)
{
    return c.isSpace() || c == u':' || c == u'-' || c == u'：';
}

QString trimmedOfLabelPunctuation(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isTrimmedAway(text.at(start)))
        ++start;
    while (end > start && isTrimmedAway(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// The text after the first separator on the line, trimmed; none when there is no separator or nothing
// after it.
std::optional<QString> textAfter(const QString& line, QChar separator)
{
    // Splitting at the first separator keeps later ones in the value: "Time: 10:30" gives "10:30".
    const qsizetype at = line.indexOf(separator);
    if (at < 0)
        return std::nullopt;
    const QString rest = line.mid(at + 1).trimmed();
    if (rest.isEmpty())
        return std::nullopt;
    return PreviewValueFormatter::singleLine(rest);
}

std::optional<QString> valueOnLine(const QString& line, const QStringList& labels)
{
    if (const auto value = textAfter(line, u':'))
        return value;
    if (const auto value = textAfter(line, u'：'))
        return value;
    // Without a usable separator, the value is what remains once the labels are removed: "Rating
    // 4.5" gives "4.5", and a line holding just the label gives nothing.
    QString rest = line;
    for (const QString& label : labels)
        rest.remove(label, Qt::CaseInsensitive);
    rest = trimmedOfLabelPunctuation(rest);
    // The comparison with the line rejects a match that exists in canonical form alone.
    // "Review_Count 12" matches the label "Review Count", but removing that label changes nothing,
    // and the whole line would otherwise pass as the value.
    if (!rest.isEmpty() && rest != line)
        return PreviewValueFormatter::singleLine(rest);
    return std::nullopt;
}

// Writes the canonical form of a text: lower case (with the full mapping, so "İ" gives "i" and a
// combining dot), every character that is not a letter, mark or number a separator, separators between
// words as one space. Written character by character, since every line of every source goes through it.
class CanonicalWriter {
public:
    explicit CanonicalWriter(qsizetype size)
        : out_(size * 2, Qt::Uninitialized)
    {
    }

    void add(char32_t code)
    {
        // ASCII is handled by plain comparisons, without a look at the Unicode tables.
        if (code < 0x80) {
            if (code >= 'A' && code <= 'Z')
                code += 'a' - 'A';
            keepOrSeparate(code, (code >= 'a' && code <= 'z') || (code >= '0' && code <= '9'));
            return;
        }
        if (code == 0x130) { // the one unconditional lowercase mapping to two characters
            add('i');
            keepOrSeparate(0x307, true);
            return;
        }
        code = QChar::toLower(code);
        keepOrSeparate(code, QChar::isLetterOrNumber(code) || QChar::isMark(code));
    }

    QString take()
    {
        // Cuts off the unused, uninitialised tail. The buffer is moved out, so the writer must not
        // be used again.
        out_.truncate(length_);
        return std::move(out_);
    }

private:
    void keepOrSeparate(char32_t code, bool keep)
    {
        if (!keep) {
            pendingSpace_ = true;
            return;
        }
        QChar* data = out_.data();
        // The space is written when the next word begins, not when the separator is met. Runs
        // therefore collapse and none is left at either end: " Sale - Price: " becomes "sale
        // price".
        if (pendingSpace_ && length_ > 0)
            data[length_++] = QChar(u' ');
        pendingSpace_ = false;
        if (QChar::requiresSurrogates(code)) {
            data[length_++] = QChar(QChar::highSurrogate(code));
            data[length_++] = QChar(QChar::lowSurrogate(code));
        } else {
            data[length_++] = QChar(char16_t(code));
        }
    }

    QString out_;
    qsizetype length_ = 0;
    bool pendingSpace_ = false;
};

QString canonicalText(const QString& text)
{
    CanonicalWriter writer(text.size());
    const QChar* units = text.constData();
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t code = units[i].unicode();
        // A surrogate pair is read as one character; an unpaired surrogate goes on alone and
        // counts as a separator.
        if (units[i].isHighSurrogate() && i + 1 < text.size() && units[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(units[i], units[i + 1]);
            ++i;
        }
        writer.add(code);
    }
    return writer.take();
}

bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// What labels are matched against on a line. The "Source URL:" line of a fetched page is matched by its
// key only: the words of an address ("reviews", "name", a shop's name) are no label.
QString matchableText(const QString& line)
{
    if (line.startsWith(sourceURLKey() + QChar(u':')))
        return canonicalText(sourceURLKey());
    return canonicalText(line);
}

} // namespace

SourceLines SourceLines::of(const QString& rawText)
{
    QStringList lines;
    qsizetype start = 0;
    // The loop runs one step past the last character so that a final line without a line break is
    // added too. A CR LF pair ends two lines, the second of them empty and dropped.
    for (qsizetype i = 0; i <= rawText.size(); ++i) {
        if (i < rawText.size() && !isLineBreak(rawText.at(i)))
            continue;
        if (const QString line = rawText.mid(start, i - start).trimmed(); !line.isEmpty())
            lines.append(line);
        start = i + 1;
    }
    return fromLines(lines);
}

SourceLines SourceLines::fromLines(const QStringList& lines)
{
    // Both lists have the same length and order: a match at an index of the matchable text is read
    // from the original line at that index.
    SourceLines source{lines, {}};
    source.matchable.reserve(lines.size());
    for (const QString& line : lines)
        source.matchable.append(matchableText(line));
    return source;
}

// A source split once, with what each route and each further candidate found in it.
struct LocalValueExtractor::Prepared {
    SmartSource source;
    SourceLines lines;
    QHash<const Route*, std::optional<QString>> labelSearches;
    QHash<const Candidate*, std::optional<QString>> candidates;
};

LocalValueExtractor::LocalValueExtractor(const SmartFillRequest& request)
    : request_(request)
{
}

LocalValueExtractor::~LocalValueExtractor()
{
    qDeleteAll(prepared_);
}

LocalValueExtractor::Prepared& LocalValueExtractor::prepared(const SmartSource& source)
{
    // A new id starts with a null pointer, filled here. Each entry is a separate allocation owned
    // by this object, so a returned reference stays valid while more sources are added. The text
    // first seen under an id is the one used from then on.
    Prepared*& entry = prepared_[source.id];
    if (!entry)
        entry = new Prepared{source, SourceLines::of(source.rawText), {}, {}};
    return *entry;
}

QString LocalValueExtractor::localFallbackValue(const QString& label, qsizetype index)
{
    const std::optional<SmartSource> source = SmartFillPrompt::expectedSource(request_, index);
    if (!source)
        return {};
    Prepared& page = prepared(*source);
    const Route* route = routeFor(canonicalLabel(label));
    if (!route)
        return firstNonEmpty({valueAfterLabel(page.lines, {label})});

    // The result belongs to the route, not to the label asked for: "Overview" and "Description"
    // share one search and give the same value.
    if (!page.labelSearches.contains(route))
        page.labelSearches.insert(route, valueAfterLabel(page.lines, route->labels));
    // The label search stands first in the list, so a labelled price is preferred to the first
    // amount found anywhere in the text.
    QList<std::optional<QString>> candidates{page.labelSearches.value(route)};
    for (const Candidate& candidate : route->further) {
        if (!page.candidates.contains(&candidate))
            page.candidates.insert(&candidate, candidate(page.source, page.lines));
        candidates.append(page.candidates.value(&candidate));
    }
    return firstNonEmpty(candidates);
}

QString LocalValueExtractor::canonicalLabel(const QString& text)
{
    return canonicalText(text);
}

std::optional<QString> LocalValueExtractor::valueAfterLabel(const SourceLines& source, const QStringList& labels)
{
    QStringList canonicalLabels;
    for (const QString& label : labels) {
        // A label of nothing but punctuation has an empty canonical form, which every line would
        // contain, so it is dropped.
        if (const QString canonical = canonicalLabel(label); !canonical.isEmpty())
            canonicalLabels.append(canonical);
    }
    for (qsizetype i = 0; i < source.lines.size(); ++i) {
        const QString& text = source.matchable.at(i);
        const bool found = std::any_of(canonicalLabels.cbegin(), canonicalLabels.cend(),
                                       [&text](const QString& label) { return text.contains(label); });
        if (!found)
            continue;
        // A matching line without a value does not end the search: "Price" alone on a line,
        // followed by "Price: 500", gives "500". The order of the lines decides, not the order of
        // the labels.
        if (const auto value = valueOnLine(source.lines.at(i), labels))
            return value;
    }
    return std::nullopt;
}

QString LocalValueExtractor::firstNonEmpty(const QList<std::optional<QString>>& candidates)
{
    for (const auto& candidate : candidates) {
        if (candidate && !candidate->trimmed().isEmpty())
            return candidate->trimmed();
    }
    return {};
}

std::optional<QString> LocalValueExtractor::platformNameFromRawText(const SourceLines& source)
{
    const auto address = valueAfterLabel(source, {sourceURLKey()});
    if (!address)
        return std::nullopt;
    // The label search cuts the line at its first colon, the one after the key, so the colon in
    // the address itself is still there to be parsed.
    const QUrl url(*address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    const QString host = url.host();
    QString name = host;
    name.remove(QStringLiteral("www.")).remove(QStringLiteral(".co.jp")).remove(QStringLiteral(".com"));
    return name.isEmpty() ? host : name;
}

std::optional<QString> LocalValueExtractor::descriptionFallback(const SourceLines& source)
{
    auto found = valueAfterLabel(source, {"Page Description", "Description", "概要", "説明"});
    // A second search rather than one more label in the first: lines are tried in text order, so a
    // combined list would let page text standing earlier win over a description further down.
    if (!found)
        found = valueAfterLabel(source, {"Visible page text"});
    if (!found)
        return std::nullopt;
    QString text = *found;
    text.replace(QChar(u'\n'), QChar(u' ')).replace(QChar(u'\r'), QChar(u' '));
    return GraphemeText::truncated(text, 80);
}
