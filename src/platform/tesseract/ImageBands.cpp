#include "platform/tesseract/ImageBands.h"

#include "platform/InkPixels.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

namespace platform::tesseract {

namespace {

// Ink runs lower than this are specks, rules and dots, not lines.
constexpr int minimumLineHeight = 4;

// A run of rows [first, end).
struct RowRun {
    int first = 0;
    int end = 0;

    int middle() const { return (first + end) / 2; }
};

std::vector<bool> blankRows(const InkPixels& ink)
{
    std::vector<bool> blank(size_t(ink.height()));
    for (int y = 0; y < ink.height(); ++y)
        blank[size_t(y)] = ink.rowIsBlank(y);
    return blank;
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

// Three lines of the typical height: a band of a line or two reads no faster than its share of the setup.
int minimumBandHeight(const std::vector<bool>& blank)
{
    std::vector<int> heights;
    for (const RowRun& run : runs(blank, false)) {
        if (run.end - run.first >= minimumLineHeight)
            heights.push_back(run.end - run.first);
    }
    if (heights.empty())
        return ImageBands::minimumHeight;
    std::nth_element(heights.begin(), heights.begin() + std::ptrdiff_t(heights.size() / 2), heights.end());
    return std::max(ImageBands::minimumHeight, 3 * heights[heights.size() / 2]);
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

QList<QRect> ImageBands::split(const QImage& image, int count)
{
    const QRect whole = image.rect();
    if (count <= 1 || image.height() < 2 * minimumHeight)
        return {whole};
    const InkPixels ink(image);
    if (!ink.isValid())
        return {whole};
    const std::vector<bool> blank = blankRows(ink);
    const int minimum = minimumBandHeight(blank);
    count = std::min(count, image.height() / minimum);
    std::vector<RowRun> gaps = runs(blank, true);
    // A gap at the top or the bottom edge cuts nothing off.
    std::erase_if(gaps, [&image](const RowRun& gap) { return gap.first == 0 || gap.end == image.height(); });

    QList<QRect> bands;
    int top = 0;
    for (int band = 1; band < count; ++band) {
        // Equal shares of what is left, so that a cut far from its mark does not crowd the next ones.
        const int target = top + (image.height() - top) / (count - band + 1);
        const std::optional<int> cut = nearestCut(gaps, target, top, image.height(), minimum);
        if (!cut || *cut <= top)
            continue;
        bands.append(QRect(0, top, image.width(), *cut - top));
        top = *cut;
    }
    bands.append(QRect(0, top, image.width(), image.height() - top));
    return bands;
}

} // namespace platform::tesseract
