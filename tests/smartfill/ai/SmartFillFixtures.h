/*
 * Builds the sources, target contexts and requests that the tests start from. Nothing reads the
 * clock or makes a random identifier, so equal arguments give equal objects in every run. A change
 * to a value here can alter expected values in the tests and the stored files.
 */
#pragma once

#include "smartfill/model/SmartFillRequest.h"

#include <QString>
#include <QUuid>

// Requests and sources with fixed identifiers and dates, so prompts and bodies can be compared with
// stored files.
namespace fixtures {

// Pads n with zeros to the twelve digits of the last group, so uuid(900) ends in 000000000900.
inline QUuid uuid(int n)
{
    return QUuid(QStringLiteral("6B0F3C1E-8A47-4E0A-9D3B-%1").arg(n, 12, 10, QChar(u'0')));
}

// The type follows from the address: a source with a URL is a url source, one without is text.
inline SmartSource source(int n, const QString& title, const QString& rawText,
                          std::optional<QString> sourceURL = std::nullopt)
{
    SmartSource s;
    s.id = uuid(n);
    s.type = sourceURL ? SmartSourceType::url : SmartSourceType::text;
    s.title = title;
    // Whitespace is collapsed before the cut, so the 40 characters are counted on the simplified
    // text.
    s.preview = rawText.simplified().left(40);
    s.rawText = rawText;
    s.sourceURL = sourceURL;
    s.createdAt = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    return s;
}

inline SmartFillTargetContext context(std::optional<QString> fieldName, QStringList headers = {})
{
    // C7, row 7 and column 3 describe the same cell and must change together.
    SmartFillTargetContext c;
    c.appName = QStringLiteral("Google Chrome");
    c.activeCell = QStringLiteral("C7");
    c.activeRow = 7;
    c.activeColumn = 3;
    c.fieldName = fieldName;
    c.neighboringHeaders = headers;
    return c;
}

// Number 900 keeps the request's identifier apart from the low numbers used for sources.
inline SmartFillRequest request(SmartFillMode mode, std::optional<SmartSource> selected, QList<SmartSource> sources,
                                std::optional<SmartFillTargetContext> target)
{
    SmartFillRequest r;
    r.id = uuid(900);
    r.mode = mode;
    r.selectedSource = selected;
    r.sources = sources;
    r.targetContext = target;
    r.createdAt = QDateTime::fromSecsSinceEpoch(1700000100, Qt::UTC);
    return r;
}

// A fetched product page, laid out as the page fetcher writes it.
inline SmartSource productPage(int n = 1)
{
    // The review count appears only in the visible text, whereas price and rating are also in the
    // structured lines.
    return source(n, QStringLiteral("Kyoto Matcha Set"),
                  QStringLiteral("Source URL: https://www.example.co.jp/item/matcha-set\n\n"
                                 "Page Title: Kyoto Matcha Set | Example\n\n"
                                 "Page Description: Stone-ground ceremonial matcha with a bamboo whisk.\n\n"
                                 "Structured page data:\nName: Kyoto Matcha Set\nPrice: ¥3,240\nRating: 4.6\n\n"
                                 "Visible page text:\nKyoto Matcha Set ¥3,240 税込 星5つ中4.6 128件のレビュー"),
                  QStringLiteral("https://www.example.co.jp/item/matcha-set"));
}

} // namespace fixtures
