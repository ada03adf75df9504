#pragma once

#include "snip/OCRLine.h"
#include "snip/RecognizedFragment.h"
#include "snip/TextJoinMode.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <optional>

// Rebuilds reading-order text from the fragments of one recognition pass: corrects for a slightly
// rotated capture, groups fragments into rows, cuts rows at wide gaps, joins words by script, reads
// side-by-side columns one after the other (lines across the whole width stay between the column
// blocks) and keeps paragraph gaps as blank lines. Boxes are normalised with y going up, from 0 at the
// bottom to 1 at the top. Horizontal gaps are compared with line heights, so x is in the same unit:
// fractions of the image height (x runs from 0 to the image's width / height).
class OCRTextLayout {
public:
    OCRTextLayout() = delete;

    static QString reconstructText(const QList<RecognizedFragment>& fragments);
    // Lines top to bottom, and left to right within a row.
    static QList<OCRLine> makeOCRLines(const QList<RecognizedFragment>& fragments);
    // The text's skew as dy per dx, 0 when too little agrees on one.
    static double estimateTextSkewSlope(const QList<RecognizedFragment>& fragments);
    static QList<OCRLine> splitRowIntoLineSegments(QList<RecognizedFragment> row, double skewSlope);
    static OCRLine makeOCRLine(QList<RecognizedFragment> fragments, double skewSlope);
    static QString joinLineFragments(const QList<RecognizedFragment>& fragments);
    static TextJoinMode detectJoinMode(const QList<RecognizedFragment>& fragments);
    static QRectF unionBounds(const QList<QRectF>& rects);
    // Where the right column begins among the lines ordered by left edge, or none without columns.
    static std::optional<qsizetype> detectColumnSplit(QList<OCRLine> lines);
    static QString reconstructColumnAwareBlock(QList<OCRLine> lines);
    static QString reconstructSingleColumn(QList<OCRLine> lines);
    // Appends the block's text to `output` when it is not empty.
    static void appendColumnBlock(const QList<OCRLine>& lines, QStringList& output);
    static double median(QList<double> values);
};
