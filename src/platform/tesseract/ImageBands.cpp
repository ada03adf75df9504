#include "platform/tesseract/ImageBands.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <optional>
#include <vector>

namespace platform::tesseract {

namespace {

// Ink runs lower than this are specks, rules and dots, not lines.
constexpr int minimumLineHeight = 4;
// A gap between columns is at least two lines high (word gaps are a third of one, two spaces in a
// monospaced face one), and never narrower than this.
constexpr int minimumGutter = 16;

// A run of rows [first, end).
struct RowRun {
    int first = 0;
    int end = 0;

    int middle() const { return (first + end) / 2; }
};

std::vector<int> rowInkRuns(const InkPixels& ink)
{
    std::vector<int> runs(size_t(ink.height()));
    for (int y = 0; y < ink.height(); ++y)
        runs[size_t(y)] = ink.rowInkRuns(y);
    return runs;
}

std::vector<bool> blankRows(const std::vector<int>& inkRuns)
{
    std::vector<bool> blank(inkRuns.size());
    std::transform(inkRuns.begin(), inkRuns.end(), blank.begin(), [](int runs) { return runs == 0; });
    return blank;
}

// The rows as bands, each with the ink runs of its rows.
QList<ImageBands::Band> withInkRuns(const QList<QRect>& rects, const std::vector<int>& inkRuns)
{
    QList<ImageBands::Band> bands;
    for (const QRect& rect : rects) {
        const auto first = inkRuns.begin() + rect.top();
        bands.append({rect, std::accumulate(first, first + rect.height(), qint64(0))});
    }
    return bands;
}

// The runs of rows that are all `blank` (or all not).
std::vector<RowRun> runs(const std::vector<bool>& blank, bool ofBlank)
{
    std::vector<RowRun> found;
    for (int y = 0; y < int(blank.size());) {
        if (blank[size_t(y)] != ofBlank) {
            ++y;
            continue;
        }
        const int first = y;
        while (y < int(blank.size()) && blank[size_t(y)] == ofBlank)
            ++y;
        found.push_back({first, y});
    }
    return found;
}

// The runs of ink rows high enough to be lines of text.
std::vector<RowRun> textLines(const std::vector<bool>& blank)
{
    std::vector<RowRun> lines = runs(blank, false);
    std::erase_if(lines, [](const RowRun& run) { return run.end - run.first < minimumLineHeight; });
    return lines;
}

// The median height of the lines; 0 without any.
int typicalLineHeight(const std::vector<RowRun>& lines)
{
    if (lines.empty())
        return 0;
    std::vector<int> heights;
    for (const RowRun& line : lines)
        heights.push_back(line.end - line.first);
    std::nth_element(heights.begin(), heights.begin() + std::ptrdiff_t(heights.size() / 2), heights.end());
    return heights[heights.size() / 2];
}

// The columns that hold ink in the line's rows.
std::vector<bool> inkedColumns(const InkPixels& ink, const RowRun& line)
{
    std::vector<bool> inked(size_t(ink.width()));
    for (int y = line.first; y < line.end; ++y) {
        for (int x = 0; x < ink.width(); ++x) {
            if (!inked[size_t(x)] && ink.isInk(x, y))
                inked[size_t(x)] = true;
        }
    }
    return inked;
}

// Whether the columns leave a blank strip at least `gutter` wide between ink on both sides.
bool leaveGutter(const std::vector<bool>& inked, int gutter)
{
    const auto first = std::find(inked.begin(), inked.end(), true);
    const auto last = std::find(inked.rbegin(), inked.rend(), true).base();
    int blankRun = 0;
    for (auto column = first; column < last; ++column) {
        blankRun = *column ? 0 : blankRun + 1;
        if (blankRun >= gutter)
            return true;
    }
    return false;
}

// Whether some three lines in a row stand in columns (text in columns, a table, a form): their reading order
// shows only to a reading of the whole image, which a band of a few lines would read across the gutter.
bool standsInColumns(const InkPixels& ink, const std::vector<RowRun>& lines, int gutter)
{
    std::vector<std::vector<bool>> columns;
    for (const RowRun& line : lines)
        columns.push_back(inkedColumns(ink, line));
    const size_t window = std::min<size_t>(3, lines.size());
    for (size_t first = 0; first + window <= lines.size(); ++first) {
        std::vector<bool> inked(size_t(ink.width()));
        for (size_t line = first; line < first + window; ++line)
            std::transform(inked.begin(), inked.end(), columns[line].begin(), inked.begin(), std::logical_or<>());
        if (leaveGutter(inked, gutter))
            return true;
    }
    return false;
}

// The middle of the blank run nearest to `target` that leaves at least `minimum` rows above (after
// `previous`) and below.
std::optional<int> nearestCut(const std::vector<RowRun>& gaps, int target, int previous, int height, int minimum)
{
    std::optional<int> best;
    int bestDistance = 0;
    for (const RowRun& gap : gaps) {
        const int cut = gap.middle();
        if (cut - previous < minimum || height - cut < minimum)
            continue;
        const int distance = std::abs(cut - target);
        if (!best || distance < bestDistance) {
            best = cut;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace

QList<ImageBands::Band> ImageBands::split(const InkPixels& ink, int count)
{
    const QRect whole(0, 0, ink.width(), ink.height());
    if (!ink.isValid())
        return {{whole, 0}};
    const std::vector<int> inkRuns = rowInkRuns(ink);
    if (count <= 1 || ink.height() < 2 * minimumHeight)
        return withInkRuns({whole}, inkRuns);
    const std::vector<bool> blank = blankRows(inkRuns);
    const std::vector<RowRun> lines = textLines(blank);
    const int lineHeight = typicalLineHeight(lines);
    if (standsInColumns(ink, lines, std::max(minimumGutter, 2 * lineHeight)))
        return withInkRuns({whole}, inkRuns);
    // Three lines at least: a band of a line or two reads no faster than its share of the setup.
    const int minimum = std::max(minimumHeight, 3 * lineHeight);
    count = std::min(count, ink.height() / minimum);
    std::vector<RowRun> gaps = runs(blank, true);
    // A gap at the top or the bottom edge cuts nothing off.
    std::erase_if(gaps, [&ink](const RowRun& gap) { return gap.first == 0 || gap.end == ink.height(); });

    QList<QRect> bands;
    int top = 0;
    for (int band = 1; band < count; ++band) {
        // Equal shares of what is left, so that a cut far from its mark does not crowd the next ones.
        const int target = top + (ink.height() - top) / (count - band + 1);
        const std::optional<int> cut = nearestCut(gaps, target, top, ink.height(), minimum);
        if (!cut || *cut <= top)
            continue;
        bands.append(QRect(0, top, ink.width(), *cut - top));
        top = *cut;
    }
    bands.append(QRect(0, top, ink.width(), ink.height() - top));
    return withInkRuns(bands, inkRuns);
}

} // namespace platform::tesseract
