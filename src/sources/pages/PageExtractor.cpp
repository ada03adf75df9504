#include "sources/pages/PageExtractor.h"

#include "common/GraphemeText.h"
#include "sources/pages/HTMLText.h"
#include "sources/pages/PageDecoder.h"
#include "sources/pages/PageMarkup.h"
#include "sources/SmartSourceManager.h"
#include "sources/pages/StructuredData.h"

#include <QUuid>
#include <initializer_list>

namespace {

std::optional<QString> firstNonEmpty(std::initializer_list<std::optional<QString>> candidates)
{
    for (const std::optional<QString>& candidate : candidates) {
        if (candidate && !candidate->trimmed().isEmpty())
            return candidate->trimmed();
    }
    return std::nullopt;
}

QString absoluteAddress(const QUrl& url)
{
    return url.toString(QUrl::FullyEncoded);
}

bool isPlainTextType(const QByteArray& contentType)
{
    return contentType.split(';').first().trimmed().toLower() == "text/plain";
}

} // namespace

std::optional<ExtractedPage> PageExtractor::extract(const QUrl& url, const QByteArray& data,
                                                    const QByteArray& contentType, const QDateTime& processedAt,
                                                    const WorkBudget& budget)
{
    const std::optional<QString> html = PageDecoder::decodeHTML(data, contentType);
    if (!html)
        return std::nullopt;
    budget.check();
    const PageMarkup markup(*html);
    budget.check();
    const QString pageTitle = title(markup, url);
    const std::optional<QString> pageDescription = description(markup);
    const QStringList structuredLines = StructuredData::extract(markup);
    budget.check();
    const QString visible = visibleText(*html, isPlainTextType(contentType), budget);
    budget.check();
    const QString rawText = buildRawText(url, pageTitle, pageDescription, structuredLines, visible);

    ExtractedPage page;
    page.structuredLineCount = structuredLines.size();
    page.rawTextCharacters = GraphemeText::count(rawText);
    page.source.id = QUuid::createUuid();
    page.source.type = SmartSourceType::url;
    page.source.title = pageTitle;
    page.source.preview = SmartSourceManager::previewFallback(rawText);
    page.source.rawText = rawText;
    page.source.sourceURL = absoluteAddress(url);
    page.source.createdAt = processedAt;
    return page;
}

QString PageExtractor::title(const PageMarkup& page, const QUrl& url)
{
    // On one line: a <br> or a line feed reference in the title would otherwise break its section and the
    // log line that names it.
    return firstNonEmpty({page.metaContent(QStringLiteral("og:title")), page.metaContent(QStringLiteral("twitter:title")),
                          page.extractTitle(), url.host(), absoluteAddress(url)})
        .value_or(absoluteAddress(url))
        .replace(u'\n', u' ')
        .replace(u'\r', u' ');
}

std::optional<QString> PageExtractor::description(const PageMarkup& page)
{
    return firstNonEmpty({page.metaContent(QStringLiteral("description")), page.metaContent(QStringLiteral("og:description")),
                          page.metaContent(QStringLiteral("twitter:description"))});
}

QString PageExtractor::visibleText(const QString& text, bool isPlainText, const WorkBudget& budget)
{
    if (isPlainText)
        return GraphemeText::prefix(SmartSourceManager::normalizeRawText(text), maxVisibleCharacters);
    const QString visible = HTMLText::visibleText(text, maxVisibleCharacters, budget);
    if (!visible.isEmpty())
        return visible;
    budget.check();
    return GraphemeText::prefix(SmartSourceManager::normalizeRawText(HTMLText::stripped(text)), maxVisibleCharacters);
}

QString PageExtractor::buildRawText(const QUrl& url, const QString& title, const std::optional<QString>& description,
                                    const QStringList& structuredLines, const QString& visibleText)
{
    QStringList sections{QStringLiteral("Source URL: ") + absoluteAddress(url), QStringLiteral("Page Title: ") + title};
    if (description && !description->isEmpty())
        sections.append(QStringLiteral("Page Description: ") + *description);
    if (!structuredLines.isEmpty())
        sections.append(QStringLiteral("Structured page data:\n") + structuredLines.join(u'\n'));
    if (!visibleText.isEmpty())
        sections.append(QStringLiteral("Visible page text:\n") + visibleText);
    return SmartSourceManager::normalizeRawText(sections.join(QStringLiteral("\n\n")));
}
