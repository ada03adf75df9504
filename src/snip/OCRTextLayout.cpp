/*
 * Rebuilds recognized fragments, each a text with a box, into plain text in reading order. The y
 * axis points up: a box's y() is its bottom edge, and a larger y comes first. reconstructText has
 * makeOCRLines estimate the skew, group fragments into rows and cut the rows at wide gaps; it then
 * looks for columns among the resulting lines and joins the text block by block. Line centres have
 * the skew taken out while their bounds do not, so only lines made with the same slope can be
 * compared by height.
 */
#include "snip/OCRTextLayout.h"

#include "common/GraphemeText.h"
#include "snip/NeighbourSort.h"
#include "snip/OCRTextStatistics.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>

namespace {

// Fragments whose centres differ by no more than this count as level (or as one column of text).
constexpr double nearTie = 0.002;
// Two boxes share a row when their centres are closer than this share of their mean height.
constexpr double sameRowShare = 0.45;

double minX(const QRectF& r) { return r.x(); }
double maxX(const QRectF& r) { return r.x() + r.width(); }
double midX(const QRectF& r) { return r.x() + r.width() / 2; }
double midY(const QRectF& r) { return r.y() + r.height() / 2; }

// Whether two boxes could be neighbours on one row: they overlap horizontally by no more than half
// the narrower one. Lines stacked in a paragraph overlap almost fully; their offsets are no skew.
bool sideBySide(const QRectF& a, const QRectF& b)
{
    // Negative when there is a gap between the boxes, which passes. Boxes spanning 0.10 to 0.30
    // and 0.26 to 0.36 overlap by 0.04, within half of the narrower one's 0.10, and pass too.
    const double overlap = std::min(maxX(a), maxX(b)) - std::max(minX(a), minX(b));
    return overlap <= 0.5 * std::min(a.width(), b.width());
}

// The vertical centre with the skew taken out, so that the fragments of one tilted row line up.
double correctedY(const RecognizedFragment& fragment, double skewSlope)
{
    // With a slope of 0.02, a box centred at x 0.5 and y 0.51 comes out at 0.50, the height its
    // row would have at x = 0.
    return midY(fragment.boundingBox) - midX(fragment.boundingBox) * skewSlope;
}

bool closeEnoughForOneRow(double distance, double heightA, double heightB)
{
    // Heights of 0.04 and 0.02 have a mean of 0.03 and allow a distance below 0.0135. The
    // comparison is strict, so two boxes without height never share a row.
    return std::abs(distance) < (heightA + heightB) * 0.5 * sameRowShare;
}

QList<double> heights(const QList<RecognizedFragment>& fragments)
{
    QList<double> values;
    for (const RecognizedFragment& fragment : fragments)
        values.append(fragment.boundingBox.height());
    return values;
}

QList<double> heights(const QList<OCRLine>& lines)
{
    QList<double> values;
    for (const OCRLine& line : lines)
        values.append(line.bounds.height());
    return values;
}

void sortByLeftEdge(QList<RecognizedFragment>& fragments)
{
    neighbourStableSort(fragments, [](const RecognizedFragment& a, const RecognizedFragment& b) {
        return minX(a.boundingBox) < minX(b.boundingBox);
    });
}

void sortByLeftEdge(QList<OCRLine>& lines)
{
    neighbourStableSort(lines, [](const OCRLine& a, const OCRLine& b) { return minX(a.bounds) < minX(b.bounds); });
}

// Top to bottom; lines on the same visual line left to right.
void sortIntoReadingOrder(QList<OCRLine>& lines)
{
    // Being close enough for one row is not transitive: a can be level with b and b with c while a
    // stands clearly above c. This is therefore no strict weak ordering, which std::sort and
    // std::stable_sort require.
    neighbourStableSort(lines, [](const OCRLine& a, const OCRLine& b) {
        if (closeEnoughForOneRow(a.baselineY - b.baselineY, a.bounds.height(), b.bounds.height()))
            return minX(a.bounds) < minX(b.bounds);
        return a.baselineY > b.baselineY;
    });
}

bool isSpaceOrTab(QChar c)
{
    // The tab is a control character in Unicode and needs its own test; the category takes in the
    // no-break and the ideographic space as well as the plain one.
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// Trims spaces and tabs, but not line breaks.
QString trimmedOfSpaces(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isSpaceOrTab(text[start]))
        ++start;
    while (end > start && isSpaceOrTab(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

// Trims white space and line breaks.
QString trimmed(const QString& text)
{
    return text.trimmed();
}

QString firstCharacter(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // The boundary is -1 for an empty text, which gives an empty character back.
    const qsizetype end = finder.toNextBoundary();
    return end == -1 ? QString() : text.left(end);
}

QString lastCharacter(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    const qsizetype start = finder.toPreviousBoundary();
    return start == -1 ? QString() : text.mid(start);
}

bool isAsciiLetter(const QString& character)
{
    // An empty string fails here, so character[0] below is not reached for it. A letter with a
    // combining mark has more than one code unit and does not count as ASCII.
    const bool ascii = (character.size() == 1 && character[0].unicode() < 128) || character == QLatin1String("\r\n");
    return ascii && character[0].isLetter();
}

char32_t firstScalar(const QString& text)
{
    // Goes through UCS-4 so that a character outside the basic plane is classified whole and not
    // by half a surrogate pair. The 0 for an empty text is no punctuation.
    return text.isEmpty() ? 0 : char32_t(QStringView(text).toUcs4().first());
}

// A piece that opens something (a bracket, a quote, a tag or a mention) is spaced like a word; other
// punctuation (full stops, commas, closing brackets) follows the previous word directly.
bool attachesToPreviousWord(char32_t c)
{
    if (!QChar::isPunct(c))
        return false;
    const QChar::Category category = QChar::category(c);
    if (category == QChar::Punctuation_Open || category == QChar::Punctuation_InitialQuote)
        return false;
    // Unicode files these under other punctuation, not under the opening categories tested above,
    // so they have to be listed. After "foo", a "(" or "#" gets a space while a "," or "-" does
    // not.
    static constexpr char32_t spacedPunctuation[] = {U'"', U'\'', U'#', U'@', U'&', U'*', U'%'};
    return std::find(std::begin(spacedPunctuation), std::end(spacedPunctuation), c) == std::end(spacedPunctuation);
}

bool needsSpace(TextJoinMode mode, const QString& result, const QString& next)
{
    switch (mode) {
    case TextJoinMode::latin:
        return !result.isEmpty() && !result.back().isSpace() && !next.isEmpty() && !next.front().isSpace()
            && !attachesToPreviousWord(firstScalar(next));
    case TextJoinMode::cjk:
        return false;
    case TextJoinMode::mixed:
        // Only two ASCII letters are parted: "Open" and "file" get a space, while "Open" and "設定",
        // or "v" and "2", are joined directly.
        return isAsciiLetter(lastCharacter(result)) && isAsciiLetter(firstCharacter(next));
    }
    return false;
}

// A line across most of the text area (a title, a footnote) stands between column blocks.
bool isFullWidth(const OCRLine& line, const QRectF& area)
{
    // The width is measured against the area the lines themselves take up, not against the image,
    // so wide margins don't matter.
    return area.width() > 0 && line.bounds.width() >= 0.72 * area.width();
}

QString joinBlocks(const QStringList& texts)
{
    QStringList kept;
    for (const QString& text : texts) {
        const QString piece = trimmed(text);
        // Dropping empty pieces keeps the separators from adding up to more than one blank line.
        if (!piece.isEmpty())
            kept.append(piece);
    }
    return kept.join(QStringLiteral("\n\n"));
}

} // namespace

// Takes a copy because it sorts. An even count gives the mean of the two middle values, and an
// empty list gives 0, so thresholds built on it fall back to their fixed minimum.
double OCRTextLayout::median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

QRectF OCRTextLayout::unionBounds(const QList<QRectF>& rects)
{
    if (rects.isEmpty())
        return QRectF();
    // Starts from the first box, since starting from an empty rectangle would pull the origin into
    // the union. QRectF::united is no substitute, as it ignores rectangles without width and
    // height.
    double left = minX(rects.first());
    double right = maxX(rects.first());
    double bottom = rects.first().y();
    double top = rects.first().y() + rects.first().height();
    for (const QRectF& r : rects) {
        left = std::min(left, minX(r));
        right = std::max(right, maxX(r));
        bottom = std::min(bottom, r.y());
        top = std::max(top, r.y() + r.height());
    }
    return QRectF(left, bottom, right - left, top - bottom);
}

// Takes the median slope between the centres of nearby fragments, so that a few pairs from
// different rows don't tilt the result. Fewer than three fragments, or fewer than two usable
// pairs, count as no skew.
double OCRTextLayout::estimateTextSkewSlope(const QList<RecognizedFragment>& fragments)
{
    if (fragments.size() < 3)
        return 0;
    QList<RecognizedFragment> sorted = fragments;
    neighbourStableSort(sorted, [](const RecognizedFragment& a, const RecognizedFragment& b) {
        const double ax = midX(a.boundingBox);
        const double bx = midX(b.boundingBox);
        if (std::abs(ax - bx) <= nearTie)
            return midY(a.boundingBox) > midY(b.boundingBox);
        return ax < bx;
    });
    const double h = median(heights(sorted));
    // Limits how far apart a pair may be, in terms of the text height: a median of 0.03 allows
    // 0.21 across and 0.066 up or down. The fixed minimums keep small print from losing all its
    // pairs.
    const double maxDx = std::max(7 * h, 0.08);
    const double maxDy = std::max(2.2 * h, 0.045);

    QList<double> slopes;
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        const QRectF& a = sorted[i].boundingBox;
        // Looks at no more than the next seven fragments, which keeps the work linear in their
        // number after the sort.
        for (qsizetype j = i + 1; j <= std::min(i + 7, sorted.size() - 1); ++j) {
            const QRectF& b = sorted[j].boundingBox;
            const double dx = midX(b) - midX(a);
            // The lower limit on dx also keeps the division below from meeting zero or blowing up
            // a tiny offset into a steep slope.
            if (dx <= 0.006 || !sideBySide(a, b))
                continue;
            // The centres run left to right, apart from near ties, so the fragments that follow
            // are too far away as well.
            if (dx > maxDx)
                break;
            const double dy = midY(b) - midY(a);
            if (std::abs(dy) <= maxDy && std::abs(dy / dx) <= 0.45)
                slopes.append(dy / dx);
        }
    }
    return slopes.size() >= 2 ? median(slopes) : 0;
}

// Returns the rows from top to bottom, each cut into segments from left to right. The same slope
// goes into every step, so that the centres stay comparable.
QList<OCRLine> OCRTextLayout::makeOCRLines(const QList<RecognizedFragment>& fragments)
{
    if (fragments.isEmpty())
        return {};
    const double slope = estimateTextSkewSlope(fragments);
    QList<RecognizedFragment> sorted = fragments;
    neighbourStableSort(sorted, [slope](const RecognizedFragment& a, const RecognizedFragment& b) {
        const double ay = correctedY(a, slope);
        const double by = correctedY(b, slope);
        if (std::abs(ay - by) <= nearTie)
            return minX(a.boundingBox) < minX(b.boundingBox);
        return ay > by;
    });

    QList<QList<RecognizedFragment>> rows;
    for (const RecognizedFragment& fragment : sorted) {
        auto row = std::find_if(rows.begin(), rows.end(), [&](const QList<RecognizedFragment>& candidate) {
            // Compares with the row's first fragment, not its latest. Otherwise a chain of small
            // steps could draw fragments of the next row into this one.
            const RecognizedFragment& first = candidate.first();
            return closeEnoughForOneRow(correctedY(first, slope) - correctedY(fragment, slope),
                                        first.boundingBox.height(), fragment.boundingBox.height());
        });
        if (row != rows.end())
            row->append(fragment);
        else
            rows.append({fragment});
    }

    const auto rowCentre = [slope](const QList<RecognizedFragment>& row) {
        QList<double> centres;
        for (const RecognizedFragment& fragment : row)
            centres.append(correctedY(fragment, slope));
        return median(centres);
    };
    // Rows were opened in the order of their first fragments, which are their topmost ones; the
    // median centre places a row by its bulk instead, so one high fragment doesn't lift it above
    // its neighbour.
    neighbourStableSort(rows, [&rowCentre](const QList<RecognizedFragment>& a, const QList<RecognizedFragment>& b) {
        return rowCentre(a) > rowCentre(b);
    });

    QList<OCRLine> lines;
    for (const QList<RecognizedFragment>& row : rows)
        lines.append(splitRowIntoLineSegments(row, slope));
    return lines;
}

// Cuts a row where two columns stand side by side, so that each column gets a line of its own.
// Without this, detectColumnSplit would see lines running across the gap and find no columns.
QList<OCRLine> OCRTextLayout::splitRowIntoLineSegments(QList<RecognizedFragment> row, double skewSlope)
{
    sortByLeftEdge(row);
    if (row.isEmpty())
        return {};
    if (row.size() == 1)
        return {makeOCRLine(row, skewSlope)};
    // A median height of 0.03 asks for a gap above 0.072; at 0.02 the product is 0.048 and the
    // minimum of 0.055 applies.
    const double gapThreshold = std::max(2.4 * median(heights(row)), 0.055);

    QList<OCRLine> lines;
    QList<RecognizedFragment> segment = {row.first()};
    double right = maxX(row.first().boundingBox);
    for (qsizetype i = 1; i < row.size(); ++i) {
        const RecognizedFragment& fragment = row[i];
        const double gap = minX(fragment.boundingBox) - right;
        // A single character across a wide gap (a bullet, a stray mark) stays with its line.
        if (gap > gapThreshold && GraphemeText::count(joinLineFragments(segment)) >= 2
            && GraphemeText::count(fragment.text) >= 2) {
            lines.append(makeOCRLine(segment, skewSlope));
            segment = {fragment};
            right = maxX(fragment.boundingBox);
        } else {
            segment.append(fragment);
            // The maximum matters when a fragment lies within an earlier one: its own right edge
            // would make the next gap look too wide.
            right = std::max(right, maxX(fragment.boundingBox));
        }
    }
    lines.append(makeOCRLine(segment, skewSlope));
    return lines;
}

// Sorts by left edge first, because joinLineFragments joins in the order given. The line's
// baselineY is the median of the corrected centres, not the foot of the letters, so one tall or
// raised fragment hardly moves it.
OCRLine OCRTextLayout::makeOCRLine(QList<RecognizedFragment> fragments, double skewSlope)
{
    sortByLeftEdge(fragments);
    QList<QRectF> boxes;
    QList<double> centres;
    for (const RecognizedFragment& fragment : fragments) {
        boxes.append(fragment.boundingBox);
        centres.append(correctedY(fragment, skewSlope));
    }
    OCRLine line;
    line.bounds = unionBounds(boxes);
    line.baselineY = median(centres);
    line.text = joinLineFragments(fragments);
    // Moved last, since the text above is joined from the same list.
    line.fragments = std::move(fragments);
    return line;
}

// Chooses one way of joining for the whole line from the share of Latin and of kana and Han
// characters, weighted by each fragment's length.
TextJoinMode OCRTextLayout::detectJoinMode(const QList<RecognizedFragment>& fragments)
{
    if (fragments.isEmpty())
        return TextJoinMode::mixed;
    qint64 total = 0;
    qint64 latin = 0;
    qint64 cjk = 0;
    for (const RecognizedFragment& fragment : fragments) {
        const double length = double(GraphemeText::count(fragment.text));
        total += qint64(length);
        // The cast cuts off fractions fragment by fragment, so mixed fragments count slightly less
        // towards either script.
        latin += qint64(length * OCRTextStatistics::latinCharacterRatio(fragment.text));
        cjk += qint64(length * (OCRTextStatistics::kanaRatio(fragment.text)
                                + OCRTextStatistics::hanCharacterRatio(fragment.text)));
    }
    if (total < 1)
        return TextJoinMode::mixed;
    // The share must exceed 0.8: four Latin characters of five stay mixed, as do five Latin
    // characters beside two kanji, at 0.71.
    if (double(latin) / double(total) > 0.8)
        return TextJoinMode::latin;
    if (double(cjk) / double(total) > 0.8)
        return TextJoinMode::cjk;
    return TextJoinMode::mixed;
}

QString OCRTextLayout::joinLineFragments(const QList<RecognizedFragment>& fragments)
{
    if (fragments.isEmpty())
        return QString();
    // A lone fragment keeps its outer spaces; from two on, the pieces are trimmed so that
    // needsSpace alone decides what stands between them.
    if (fragments.size() == 1)
        return fragments.first().text;
    const TextJoinMode mode = detectJoinMode(fragments);
    QString result = trimmedOfSpaces(fragments.first().text);
    for (qsizetype i = 1; i < fragments.size(); ++i) {
        const QString next = trimmedOfSpaces(fragments[i].text);
        if (needsSpace(mode, result, next))
            result += u' ';
        result += next;
    }
    return result;
}

// Finds the widest vertical gap that no line crosses. The index counts lines sorted by left edge,
// and the sort happens on a copy, so a caller must sort its own list the same way before cutting
// there.
std::optional<qsizetype> OCRTextLayout::detectColumnSplit(QList<OCRLine> lines)
{
    if (lines.size() < 4)
        return std::nullopt;
    sortByLeftEdge(lines);
    // A median height of 0.03 asks for a gap of 0.09; at 0.02 the product is 0.06 and the minimum
    // of 0.07 applies.
    const double threshold = std::max(3 * median(heights(lines)), 0.07);
    // A column of one line must be a real line of text, not a stray label.
    const auto isColumn = [&lines](qsizetype from, qsizetype to) {
        return to - from >= 2 || (to - from == 1 && GraphemeText::count(lines[from].text) >= 24);
    };

    std::optional<qsizetype> split;
    double bestGap = 0;
    double right = maxX(lines.first().bounds);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const double gap = minX(lines[i].bounds) - right;
        // Equal gaps keep the leftmost split, because only a wider one replaces it.
        if (gap > bestGap && gap >= threshold && isColumn(0, i) && isColumn(i, lines.size())) {
            split = i;
            bestGap = gap;
        }
        // Holds the furthest right edge so far, so a long line closes the gaps it reaches across,
        // even those far from its own place in the order.
        right = std::max(right, maxX(lines[i].bounds));
    }
    return split;
}

// Splits at the widest gap and treats both sides the same way, so three columns come out left to
// right as long as the side holding two of them has at least four lines. The recursion ends
// because a split leaves at least one line on either side.
QString OCRTextLayout::reconstructColumnAwareBlock(QList<OCRLine> lines)
{
    if (lines.isEmpty())
        return QString();
    const std::optional<qsizetype> split = detectColumnSplit(lines);
    if (!split)
        return reconstructSingleColumn(lines);
    // Brings the list into the order in which the split was counted; cutting the unsorted list
    // would mix the columns.
    sortByLeftEdge(lines);
    return joinBlocks({reconstructColumnAwareBlock(lines.mid(0, *split)),
                       reconstructColumnAwareBlock(lines.mid(*split))});
}

QString OCRTextLayout::reconstructSingleColumn(QList<OCRLine> lines)
{
    sortIntoReadingOrder(lines);
    if (lines.isEmpty())
        return QString();
    const double h = median(heights(lines));
    // A median height of 0.02 gives 0.027, so a blank line appears once two centres are more than
    // 0.02 + 0.027 = 0.047 apart.
    const double paragraphGap = std::max(1.35 * h, 0.018);

    QStringList output;
    const OCRLine* previous = nullptr;
    for (const OCRLine& line : lines) {
        const QString text = trimmedOfSpaces(line.text);
        if (text.isEmpty())
            continue;
        // The empty entry becomes a blank line when joined. Lines without text are skipped before
        // this and don't become the previous one, so the distance is taken between lines that
        // show.
        if (previous && previous->baselineY - line.baselineY - h > paragraphGap)
            output.append(QString());
        output.append(text);
        previous = &line;
    }
    return output.join(u'\n');
}

void OCRTextLayout::appendColumnBlock(const QList<OCRLine>& lines, QStringList& output)
{
    // An empty block gives an empty text and adds nothing, which happens when two full-width lines
    // follow each other or one comes first or last.
    const QString text = trimmed(reconstructColumnAwareBlock(lines));
    if (!text.isEmpty())
        output.append(text);
}

QString OCRTextLayout::reconstructText(const QList<RecognizedFragment>& fragments)
{
    QList<OCRLine> lines = makeOCRLines(fragments);
    if (lines.isEmpty())
        return QString();
    QList<QRectF> boxes;
    for (const OCRLine& line : lines)
        boxes.append(line.bounds);
    const QRectF area = unionBounds(boxes);

    QList<OCRLine> columnLines;
    // Full-width lines are left out only for this test: a title reaching over both columns would
    // close the gap between them.
    for (const OCRLine& line : lines) {
        if (!isFullWidth(line, area))
            columnLines.append(line);
    }
    if (!detectColumnSplit(columnLines))
        return reconstructSingleColumn(lines);

    // A title, two columns and a footnote come out as title, left column, right column, footnote.
    // Each block between full-width lines is searched for columns on its own, and one with fewer
    // than four lines is read as a single column.
    sortIntoReadingOrder(lines);
    QStringList texts;
    QList<OCRLine> block;
    for (const OCRLine& line : lines) {
        if (!isFullWidth(line, area)) {
            block.append(line);
            continue;
        }
        appendColumnBlock(block, texts);
        texts.append(line.text);
        block.clear();
    }
    // The lines after the last full-width one are still waiting in the block.
    appendColumnBlock(block, texts);
    return joinBlocks(texts);
}
