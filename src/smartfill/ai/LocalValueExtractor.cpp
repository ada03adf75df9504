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
using Candidate = std::function<std::optional<QString>(const SmartSource& source, const QStringList& lines)>;

struct Route {
    QStringList keywords;
    QStringList labels;
    std::vector<Candidate> further;
};

// The first match of the pattern anywhere in the raw text, ignoring case, on one line.
Candidate pattern(const char* expression)
{
    const QRegularExpression regex(QString::fromUtf8(expression),
                                   QRegularExpression::CaseInsensitiveOption
                                       | QRegularExpression::UseUnicodePropertiesOption);
    return [regex](const SmartSource& source, const QStringList&) -> std::optional<QString> {
        const QRegularExpressionMatch match = regex.match(source.rawText);
        if (!match.hasMatch())
            return std::nullopt;
        return PreviewValueFormatter::singleLine(match.captured()).trimmed();
    };
}

std::optional<QString> platformName(const SmartSource&, const QStringList& lines)
{
    return LocalValueExtractor::platformNameFromRawText(lines);
}

std::optional<QString> description(const SmartSource&, const QStringList& lines)
{
    return LocalValueExtractor::descriptionFallback(lines);
}

// Tried from the top; the first route with a keyword inside the canonical label wins.
const std::vector<Route>& routes()
{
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

// What labels are matched against on a line. The "Source URL:" line of a fetched page is matched by its
// key only: the words of an address ("reviews", "name", a shop's name) are no label.
QString matchableText(const QString& line)
{
    if (line.startsWith(sourceURLKey() + QChar(u':')))
        return LocalValueExtractor::canonicalLabel(sourceURLKey());
    return LocalValueExtractor::canonicalLabel(line);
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
    QString rest = line;
    for (const QString& label : labels)
        rest.remove(label, Qt::CaseInsensitive);
    rest = trimmedOfLabelPunctuation(rest);
    if (!rest.isEmpty() && rest != line)
        return PreviewValueFormatter::singleLine(rest);
    return std::nullopt;
}

} // namespace

QString LocalValueExtractor::localFallbackValue(const QString& label, const SmartFillRequest& request, qsizetype index)
{
    const std::optional<SmartSource> source = SmartFillPrompt::expectedSource(request, index);
    if (!source)
        return {};
    const QStringList lines = sourceLines(source->rawText);
    const Route* route = routeFor(canonicalLabel(label));
    if (!route)
        return firstNonEmpty({valueAfterLabel(lines, {label})});

    QList<std::optional<QString>> candidates{valueAfterLabel(lines, route->labels)};
    for (const Candidate& candidate : route->further)
        candidates.append(candidate(*source, lines));
    return firstNonEmpty(candidates);
}

QString LocalValueExtractor::canonicalLabel(const QString& text)
{
    const QString lowered = text.toLower();
    QString spaced;
    spaced.reserve(lowered.size());
    for (const char32_t c : lowered.toUcs4()) {
        if (QChar::isLetterOrNumber(c) || QChar::isMark(c))
            spaced.append(QString::fromUcs4(&c, 1));
        else
            spaced.append(QChar(u' '));
    }
    return spaced.simplified();
}

QStringList LocalValueExtractor::sourceLines(const QString& rawText)
{
    static const QRegularExpression lineBreak(QStringLiteral("[\\n\\x{0B}\\f\\r\\x{85}\\x{2028}\\x{2029}]"));
    QStringList lines;
    for (const QString& piece : rawText.split(lineBreak)) {
        if (const QString line = piece.trimmed(); !line.isEmpty())
            lines.append(line);
    }
    return lines;
}

std::optional<QString> LocalValueExtractor::valueAfterLabel(const QStringList& lines, const QStringList& labels)
{
    QStringList canonicalLabels;
    for (const QString& label : labels) {
        if (const QString canonical = canonicalLabel(label); !canonical.isEmpty())
            canonicalLabels.append(canonical);
    }
    for (const QString& line : lines) {
        const QString text = matchableText(line);
        const bool found = std::any_of(canonicalLabels.cbegin(), canonicalLabels.cend(),
                                       [&text](const QString& label) { return text.contains(label); });
        if (!found)
            continue;
        if (const auto value = valueOnLine(line, labels))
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

std::optional<QString> LocalValueExtractor::platformNameFromRawText(const QStringList& lines)
{
    const auto address = valueAfterLabel(lines, {sourceURLKey()});
    if (!address)
        return std::nullopt;
    const QUrl url(*address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    const QString host = url.host();
    QString name = host;
    name.remove(QStringLiteral("www.")).remove(QStringLiteral(".co.jp")).remove(QStringLiteral(".com"));
    return name.isEmpty() ? host : name;
}

std::optional<QString> LocalValueExtractor::descriptionFallback(const QStringList& lines)
{
    auto found = valueAfterLabel(lines, {"Page Description", "Description", "概要", "説明"});
    if (!found)
        found = valueAfterLabel(lines, {"Visible page text"});
    if (!found)
        return std::nullopt;
    QString text = *found;
    text.replace(QChar(u'\n'), QChar(u' ')).replace(QChar(u'\r'), QChar(u' '));
    return GraphemeText::truncated(text, 80);
}
