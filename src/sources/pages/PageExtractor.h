#pragma once

#include "sources/SmartSource.h"
#include "sources/pages/WorkBudget.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

class PageMarkup;

// A downloaded page made into a URL source, with how many structured lines it gave.
struct ExtractedPage {
    SmartSource source;
    qsizetype structuredLineCount = 0;
    // The raw text's length in characters, counted with the rest of the work.
    qsizetype rawTextCharacters = 0;

    bool operator==(const ExtractedPage&) const = default;
};

// Reduces a downloaded page to the text Smart Fill reads: the address, the title, the description, the
// structured data and the visible text, each in its own section. CPU-heavy on large pages; safe to
// run on any thread.
class PageExtractor {
public:
    PageExtractor() = delete;

    static constexpr qsizetype maxVisibleCharacters = 24000;
    // The longest title and description kept (cut with "…"): what a person reads of them. The structured
    // lines have their limits in StructuredData.
    static constexpr qsizetype maxTitleCharacters = 200;
    static constexpr qsizetype maxDescriptionCharacters = 1000;

    // The page as a new source made at `processedAt`; none when its bytes decode in no charset. Every
    // step checks the budget (WorkBudget::Exceeded).
    static std::optional<ExtractedPage> extract(const QUrl& url, const QByteArray& data, const QByteArray& contentType,
                                                const QDateTime& processedAt, const WorkBudget& budget);

    // The stages of extract(), for measuring them one by one.
    // The first non-empty of og:title, twitter:title, the title element, the host and the address, on one
    // line, cut.
    static QString title(const PageMarkup& page, const QUrl& url);
    // The first non-empty of the description, og:description and twitter:description meta tags, cut.
    static std::optional<QString> description(const PageMarkup& page);
    // The visible text of the page (UTF-8), normalised and cut; a plain-text body is its own visible text.
    static QString visibleText(QByteArrayView html, bool isPlainText, const WorkBudget& budget);
    // The sections joined by a blank line and normalised. The structured lines are taken as
    // StructuredData::extract gives them: normalised, without repeats.
    static QString buildRawText(const QUrl& url, const QString& title, const std::optional<QString>& description,
                                const QStringList& structuredLines, const QString& visibleText);
};
