#pragma once

#include "smartfill/model/SmartFillRequest.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Finds a value for a label in the assigned source's own text, for when the model gave none. A route
// chosen by keywords in the label (product name, price, shop, rating, review count, review summary,
// description, anything else) decides which labels to look for in the source lines and which patterns
// or derived values to try after them.
class LocalValueExtractor {
public:
    LocalValueExtractor() = delete;

    // The local value of the label at the position (counted from 0), or the empty text.
    static QString localFallbackValue(const QString& label, const SmartFillRequest& request, qsizetype index);

    // Lower case, every character that is not a letter, mark or number made a space, runs of white space
    // joined into single spaces: "Sale-Price (JPY)" gives "sale price jpy".
    static QString canonicalLabel(const QString& text);
    // The raw text split at line breaks, each line trimmed, empty lines dropped.
    static QStringList sourceLines(const QString& rawText);
    // The value that follows the first of the labels found on a line: after its first ":" or "：", else
    // what is left of the line without the labels. A fetched page's "Source URL:" line is found only by
    // its own label, never by words inside its address.
    static std::optional<QString> valueAfterLabel(const QStringList& lines, const QStringList& labels);
    // The first candidate that is not empty after trimming, trimmed; else the empty text.
    static QString firstNonEmpty(const QList<std::optional<QString>>& candidates);
    // The shop name in the page's "Source URL:" address: its host without "www.", ".co.jp" and ".com".
    static std::optional<QString> platformNameFromRawText(const QStringList& lines);
    // The page description (else the start of the visible text) on one line, cut to 80 characters.
    static std::optional<QString> descriptionFallback(const QStringList& lines);
};
