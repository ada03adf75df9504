/*
 * Turns the bytes of one downloaded page into a URL source. extract() runs the stages in order:
 * the bytes are decoded and turned to UTF-8, the markup is read once, and the title, description,
 * structured lines and visible text are joined into one raw text, from which the preview is made
 * too. The same budget goes through the heavy stages and is checked between them; once it is spent
 * an exception leaves extract(), so no half-made page comes back.
 */
#include "sources/pages/PageExtractor.h"

#include "common/GraphemeText.h"
#include "sources/pages/HTMLText.h"
#include "sources/pages/PageDecoder.h"
#include "sources/pages/PageMarkup.h"
#include "sources/SmartSourceManager.h"
#include "sources/pages/StructuredData.h"

#include <QUuid>
#include <functional>
#include <initializer_list>

namespace {

// The first candidate that is present and not empty once trimmed, trimmed; the later ones are not
// looked up.
std::optional<QString> firstNonEmpty(std::initializer_list<std::function<std::optional<QString>()>> candidates)
{
    for (const auto& candidate : candidates) {
        const std::optional<QString> text = candidate();
        // A text of blanks counts as missing: an og:title of three spaces lets twitter:title have
        // its turn.
        if (text && !text->trimmed().isEmpty())
            return text->trimmed();
    }
    return std::nullopt;
}

QString absoluteAddress(const QUrl& url)
{
    return url.toString(QUrl::FullyEncoded);
}

bool isPlainTextType(const QByteArray& contentType)
{
    // Parameters after the first semicolon are dropped, so "Text/Plain; charset=utf-8" counts too.
    // An empty type splits into one empty part, so first() has something to return.
    return contentType.split(';').first().trimmed().toLower() == "text/plain";
}

} // namespace

std::optional<ExtractedPage> PageExtractor::extract(const QUrl& url, const QByteArray& data,
                                                    const QByteArray& contentType, const QDateTime& processedAt,
                                                    const WorkBudget& budget)
{
    std::optional<QString> decoded = PageDecoder::decodeHTML(data, contentType);
    if (!decoded)
        return std::nullopt;
    budget.check();
    // Read as UTF-8 from here on: the decoded text, twice the size, is let go.
    const QByteArray html = decoded->toUtf8();
    decoded.reset();
    // The markup copies what it keeps out of the bytes but holds the budget by reference:
    // rendering the title and description below spends from it too.
    const PageMarkup markup(html, budget);
    budget.check();
    const QString pageTitle = title(markup, url);
    const std::optional<QString> pageDescription = description(markup);
    const QStringList structuredLines = StructuredData::extract(markup, budget);
    budget.check();
    const QString visible = visibleText(html, isPlainTextType(contentType), budget);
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
    const QString title =
        firstNonEmpty({[&] { return page.metaContent(QStringLiteral("og:title")); },
                       [&] { return page.metaContent(QStringLiteral("twitter:title")); }, [&] { return page.extractTitle(); },
                       [&]() -> std::optional<QString> { return url.host(); },
                       [&]() -> std::optional<QString> { return absoluteAddress(url); }})
            .value_or(absoluteAddress(url))
            .replace(u'\n', u' ')
            .replace(u'\r', u' ');
    return GraphemeText::truncated(title, maxTitleCharacters);
}

std::optional<QString> PageExtractor::description(const PageMarkup& page)
{
    const std::optional<QString> text =
        firstNonEmpty({[&] { return page.metaContent(QStringLiteral("description")); },
                       [&] { return page.metaContent(QStringLiteral("og:description")); },
                       [&] { return page.metaContent(QStringLiteral("twitter:description")); }});
    if (!text)
        return std::nullopt;
    return GraphemeText::truncated(*text, maxDescriptionCharacters);
}

QString PageExtractor::visibleText(QByteArrayView html, bool isPlainText, const WorkBudget& budget)
{
    // A plain-text body must not be read as markup, or a "<" in its sentences could be taken for
    // the start of a tag.
    if (isPlainText)
        return HTMLText::normalizedPrefix(QString::fromUtf8(html), maxVisibleCharacters);
    const QString visible = HTMLText::visibleText(html, maxVisibleCharacters, budget);
    if (!visible.isEmpty())
        return visible;
    // Reading by tags found nothing, so the whole page is gone through again with its tags
    // stripped. stripped() takes no budget, which makes this the last check before the caller's
    // own.
    budget.check();
    return HTMLText::normalizedPrefix(HTMLText::stripped(QString::fromUtf8(html)), maxVisibleCharacters);
}

QString PageExtractor::buildRawText(const QUrl& url, const QString& title, const std::optional<QString>& description,
                                    const QStringList& structuredLines, const QString& visibleText)
{
    // The address and title sections are always there. The others come with their heading or not
    // at all: without a description and structured lines, "Visible page text:" follows the title
    // directly.
    QStringList sections{QStringLiteral("Source URL: ") + absoluteAddress(url), QStringLiteral("Page Title: ") + title};
    if (description && !description->isEmpty())
        sections.append(QStringLiteral("Page Description: ") + *description);
    if (!structuredLines.isEmpty())
        sections.append(QStringLiteral("Structured page data:\n") + structuredLines.join(u'\n'));
    if (!visibleText.isEmpty())
        sections.append(QStringLiteral("Visible page text:\n") + visibleText);
    return SmartSourceManager::normalizeRawText(sections.join(QStringLiteral("\n\n")));
}
