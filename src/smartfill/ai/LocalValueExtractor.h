#pragma once

#include "smartfill/model/SmartFillRequest.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The lines of a source's raw text, each with the form labels are matched against.
struct SourceLines {
    QStringList lines;     // split at line breaks, trimmed, empty lines dropped
    QStringList matchable; // the canonical form of each line; a "Source URL:" line only by its key

    static SourceLines of(const QString& rawText);
    static SourceLines fromLines(const QStringList& lines);
};

// Finds a value for a label in the assigned source's own text, for when the model gave none. A route
// chosen by keywords in the label (product name, price, shop, rating, review count, review summary,
// description, anything else) decides which labels to look for in the source lines and which patterns
// or derived values to try after them.
//
// One extractor serves one request: each source is split into lines once, and what a route finds in a
// source is kept for the next label of the same route.
class LocalValueExtractor {
public:
    explicit LocalValueExtractor(const SmartFillRequest& request);
    ~LocalValueExtractor();
    LocalValueExtractor(const LocalValueExtractor&) = delete;
    LocalValueExtractor& operator=(const LocalValueExtractor&) = delete;

    // The local value of the label at the position (counted from 0), or the empty text.
    QString localFallbackValue(const QString& label, qsizetype index);

    // Lower case, every character that is not a letter, mark or number made a space, runs of white space
    // joined into single spaces: "Sale-Price (JPY)" gives "sale price jpy".
    static QString canonicalLabel(const QString& text);
    // The value that follows the first of the labels found on a line: after its first ":" or "：", else
    // what is left of the line without the labels. A fetched page's "Source URL:" line is found only by
    // its own label, never by words inside its address.
    static std::optional<QString> valueAfterLabel(const SourceLines& source, const QStringList& labels);
    // The first candidate that is not empty after trimming, trimmed; else the empty text.
    static QString firstNonEmpty(const QList<std::optional<QString>>& candidates);
    // The shop name in the page's "Source URL:" address: its host without "www.", ".co.jp" and ".com".
    static std::optional<QString> platformNameFromRawText(const SourceLines& source);
    // The page description (else the start of the visible text) on one line, cut to 80 characters.
    static std::optional<QString> descriptionFallback(const SourceLines& source);

private:
    struct Prepared;
    Prepared& prepared(const SmartSource& source);

    const SmartFillRequest& request_;
    QHash<QUuid, Prepared*> prepared_;
};
