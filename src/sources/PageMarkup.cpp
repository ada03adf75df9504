#include "sources/PageMarkup.h"

#include "sources/HTMLText.h"

#include <QRegularExpression>

PageMarkup::PageMarkup(QString html)
    : html_(std::move(html))
{
    static const QRegularExpression metaStart(QStringLiteral("<meta"), QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatchIterator starts = metaStart.globalMatch(html_);
    while (starts.hasNext())
        metaStarts_.append(starts.next().capturedStart());
}

QStringList PageMarkup::captureGroups(const QString& pattern, const QString& text)
{
    const QRegularExpression expression(pattern, QRegularExpression::CaseInsensitiveOption);
    QStringList groups;
    if (!expression.isValid() || expression.captureCount() < 1)
        return groups;
    QRegularExpressionMatchIterator matches = expression.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        if (match.hasCaptured(1))
            groups.append(match.captured(1));
    }
    return groups;
}

std::optional<QString> PageMarkup::metaContent(const QString& name) const
{
    const QString escaped = QRegularExpression::escape(name);
    const QString patterns[] = {
        QStringLiteral(R"(<meta[^>]+(?:property|name)=["'])") + escaped
            + QStringLiteral(R"(["'][^>]+content=["']([^"']+)["'][^>]*>)"),
        QStringLiteral(R"(<meta[^>]+content=["']([^"']+)["'][^>]+(?:property|name)=["'])") + escaped
            + QStringLiteral(R"(["'][^>]*>)"),
    };
    for (const QString& pattern : patterns) {
        // The first match in the page is the match at the earliest "<meta" where the pattern holds.
        const QRegularExpression expression(pattern, QRegularExpression::CaseInsensitiveOption);
        for (const qsizetype start : metaStarts_) {
            const QRegularExpressionMatch match =
                expression.match(QStringView(html_).mid(start, reachOfMetaPattern(start)), 0,
                                 QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
            if (match.hasMatch())
                return HTMLText::decoded(match.captured(1)).trimmed();
        }
    }
    return std::nullopt;
}

qsizetype PageMarkup::reachOfMetaPattern(qsizetype start) const
{
    // Outside the content value the patterns match no '>' but the last one, and the content holds no
    // quote: the content opens before the tag's first '>', closes at the latest at the first quote after
    // it, and the match ends at the next '>'. Searching only that far keeps each look-up short.
    const qsizetype firstClose = html_.indexOf(u'>', start);
    if (firstClose < 0)
        return html_.size() - start;
    qsizetype quote = firstClose;
    while (quote < html_.size() && html_.at(quote) != u'"' && html_.at(quote) != u'\'')
        ++quote;
    const qsizetype end = html_.indexOf(u'>', quote);
    return end < 0 ? html_.size() - start : end + 1 - start;
}

std::optional<QString> PageMarkup::extractTitle() const
{
    static const QRegularExpression title(QStringLiteral(R"(<title[^>]*>([\s\S]*?)</title>)"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = title.match(html_);
    if (!match.hasMatch())
        return std::nullopt;
    const QString text = HTMLText::decoded(match.captured(1)).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}
