/*
 * Turns the popup's state and a few outside inputs into a plain description of the window: sizes,
 * texts, and what is visible or enabled. make first settles what follows from the mode, then calls
 * setFooter and setPreviewControls in all modes. A preview is finished soon after that, while the
 * lists go on to fillRows and setEmptyState. Nothing is kept between calls: each result starts
 * from the defaults, and a field not set here keeps its default.
 */
#include "panel/window/CandidateAppearance.h"

#include "shortcuts/Shortcut.h"
#include "common/GraphemeText.h"
#include "panel/session/CandidateSelection.h"
#include "panel/session/DisplayFormatter.h"

#include <algorithm>

namespace {

using Look = CandidateAppearance;

constexpr int listRowHeight = 28;
constexpr int listRowSpacing = 4;
// The header above the rows and the footer strip below them.
constexpr int listChrome = 39 + 24;
constexpr int previewRowHeight = 32;
constexpr int previewInsets = 4 + 4;
constexpr int previewChrome = 144;
// Matters for up to one row, whose card would be 8 + 32 + 144 = 184 high. Two rows already need
// 216.
constexpr int previewMinimumHeight = 188;
constexpr int maximumPreviewRowsShown = 9;
constexpr qsizetype sourcePreviewLength = 30;

QString keys(QKeyCombination combination)
{
    return Shortcut(combination).displayString();
}

// Replaces character by character, so a carriage return with a line feed becomes two spaces.
QString oneLine(QString text)
{
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

// Content that is neither a snippet nor a smart source counts as a queue item.
Look::RowKind kindOf(const CandidateItem& item)
{
    if (std::holds_alternative<Snippet>(item.content))
        return Look::RowKind::snippet;
    if (std::holds_alternative<SmartSource>(item.content))
        return Look::RowKind::smartSource;
    return Look::RowKind::queue;
}

// A slot is a fixed place in the window, an index a position in the items. With visibleStartIndex
// 5, slot 0 shows item 5 and its label reads 6.
void fillRows(Look& look, const CandidatePopupState& state)
{
    const int limit = CandidateSelection::rowLimit(state.isCandidateListExpanded);
    for (int slot = 0; slot < Look::slotCount; ++slot) {
        const int index = state.visibleStartIndex + slot;
        // A slot beyond the row limit or without an item keeps its default row. The loop goes on
        // because a later slot can still be valid: from a start of -1, slot 0 has no item but slot
        // 1 shows item 0.
        if (slot >= limit || index < 0 || index >= state.items.size())
            continue;
        const CandidateItem& item = state.items.at(index);
        Look::Row& row = look.rows[std::size_t(slot)];
        row.isVisible = true;
        row.index = index;
        row.indexText = QString::number(index + 1);
        row.text = DisplayFormatter::popupDisplay(item);
        row.isSelected = index == state.selectedIndex;
        row.kind = kindOf(item);
        if (const auto* source = std::get_if<SmartSource>(&item.content))
            row.preview = GraphemeText::truncated(oneLine(source->preview), sourcePreviewLength);
    }
}

// The text is chosen even when there are items; noMatchesVisible decides whether it is shown.
void setEmptyState(Look& look, const CandidatePopupState& state)
{
    look.noMatchesVisible = state.items.isEmpty();
    // The hints on how to add something are centred. A queue search that finds nothing has a
    // query, so its message is not.
    look.noMatchesCentred = (state.mode == PopupMode::smartSource && state.items.isEmpty())
        || (state.mode == PopupMode::queue && state.items.isEmpty() && state.query.isEmpty());
    switch (state.mode) {
    case PopupMode::smartSource:
        look.noMatchesText = keys(Qt::ALT | Qt::SHIFT | Qt::Key_C) + QStringLiteral(" to add sources");
        break;
    case PopupMode::queue:
        look.noMatchesText = state.query.isEmpty() ? keys(Qt::ALT | Qt::Key_C) + QStringLiteral(" to copy")
                                                   : QStringLiteral("No snippets");
        break;
    default:
        look.noMatchesText = QStringLiteral("No matches");
        break;
    }
}

// The selected index may be negative or past the end, for example in an empty list, so the range
// is tested before the item is read.
bool selectedIsSmartSource(const CandidatePopupState& state)
{
    return state.selectedIndex >= 0 && state.selectedIndex < state.items.size()
        && std::holds_alternative<SmartSource>(state.items.at(state.selectedIndex).content);
}

void setFooter(Look& look, const CandidatePopupState& state, const Look::Inputs& inputs)
{
    look.footerText = QStringLiteral("Quit Vendrigal");
    look.pasteAllVisible = !look.isPreview && state.mode == PopupMode::queue;
    look.pasteAllEnabled = !inputs.queueIsEmpty;
    look.pasteAllVerticalToolTip = inputs.pasteAllVerticalKeys + QStringLiteral(" Paste vertical / Fill Column");
    look.pasteAllInlineToolTip = inputs.pasteAllInlineKeys + QStringLiteral(" Paste inline / Fill Row");
    look.autoFillVisible = !look.isPreview && state.mode == PopupMode::smartSource;
    look.autoFillTitle = inputs.isAutoFilling ? QStringLiteral("Stop") : QStringLiteral("Auto Fill");
    // While Auto Fill runs, this button stops it, so it stays enabled whatever is selected.
    // Starting needs a selected smart source.
    look.autoFillEnabled = inputs.isAutoFilling || selectedIsSmartSource(state);
    look.autoFillToolTip = inputs.isAutoFilling ? QStringLiteral("Stop Auto Fill")
                                                : QStringLiteral("Repeat Smart Fill Row and Fill & Next Row");
}

void setPreviewControls(Look& look, const CandidatePopupState& state, const Look::Inputs& inputs)
{
    const bool loading = state.isPreviewLoading;
    // With smartFillMode unset both comparisons are false, so there is no next row or column to
    // offer.
    const bool showsFillNext = state.smartFillMode == SmartFillMode::column || state.smartFillMode == SmartFillMode::row;
    look.fillTitle = loading ? QStringLiteral("Cancel") : QStringLiteral("Fill");
    // Loading does not disable the button, because it then serves as Cancel. Only a fill in
    // progress does.
    look.fillEnabled = look.isPreview && !inputs.isFilling;
    look.fillNextVisible = look.isPreview && showsFillNext;
    look.fillNextTitle = state.smartFillMode == SmartFillMode::column ? QStringLiteral("Fill & Next Column")
                                                                       : QStringLiteral("Fill & Next Row");
    // Asks for more than Fill: the preview must have finished loading, and there must be a host
    // and a source to continue with.
    look.fillNextEnabled = showsFillNext && !inputs.isFilling && !loading && state.smartFillMode && inputs.hasHost
        && inputs.hasContinuationSource;
    look.formatEnabled = look.isPreview && !loading && !inputs.isFilling && !inputs.isApplyingFormat;
    look.backTitle = QStringLiteral("Close");
    look.backEnabled = !inputs.isFilling;

    const int rows = int(state.previewItems.size());
    // Also keeps the division below from meeting zero rows; without rows the progress keeps its
    // default.
    if (look.isPreview && rows > 0) {
        // Capped at the row count, so the progress cannot pass 1: 4 finished of 10 gives 0.4. Once
        // loading is over it is 1, whatever the finished count says.
        const int finished = std::min(int(state.previewFinishedIndexes.size()), rows);
        look.fillProgress = loading ? double(finished) / rows : 1.0;
    }
}

} // namespace

// An empty list still gets the height of one row, which leaves space for its message. Three rows,
// if the limit allows them, take 28 * 3 + 63 + 4 * 2 = 155.
int CandidateAppearance::listHeight(int count, bool isExpanded)
{
    const int shown = count <= 0 ? 1 : std::min(count, CandidateSelection::rowLimit(isExpanded));
    return listRowHeight * shown + listChrome + listRowSpacing * (shown - 1);
}

// The full height of the rows without the cap of the viewport: 12 rows give 8 + 384 = 392.
int CandidateAppearance::previewContentHeight(int count)
{
    return previewInsets + previewRowHeight * std::max(count, 0);
}

// Between 1 and 9 rows high: 12 rows give 8 + 288 = 296, and the rest has to be scrolled to.
int CandidateAppearance::previewViewportHeightFor(int count)
{
    return previewInsets + previewRowHeight * std::clamp(count, 1, maximumPreviewRowsShown);
}

// Three rows give 104 + 144 = 248.
int CandidateAppearance::previewHeight(int count)
{
    return std::max(previewMinimumHeight, previewViewportHeightFor(count) + previewChrome);
}

CandidateAppearance CandidateAppearance::make(const CandidatePopupState& state, const Inputs& inputs)
{
    Look look;
    // Set first, since setFooter and setPreviewControls read it.
    look.isPreview = state.mode == PopupMode::smartFillPreview;
    look.modeLabelText = QStringLiteral("switch");
    look.cardStyle = look.isPreview || state.mode == PopupMode::smartSource ? PanelStyle::smart : PanelStyle::queue;
    look.modeLabelHoverColor = state.mode == PopupMode::smartSource ? PanelPalette::smartAccent() : PanelPalette::queueAccent();
    look.searchVisible = !look.isPreview && state.mode != PopupMode::smartSource;
    look.searchPlaceholder = state.mode == PopupMode::queue ? QStringLiteral("Snippet trigger...") : QStringLiteral("Search...");
    look.modeLabelVisible = !look.isPreview;
    look.footerVisible = !look.isPreview;
    look.separatorVisible = !look.isPreview;
    setFooter(look, state, inputs);
    setPreviewControls(look, state, inputs);

    if (look.isPreview) {
        const int rows = int(state.previewItems.size());
        look.cardSize = QSize(previewWidth, previewHeight(rows));
        look.bottomOutset = previewBottomOutset;
        look.previewViewportHeight = previewViewportHeightFor(rows);
        // One more than maximumPreviewRowsShown, so the scroller appears with the first row that
        // does not fit. The two numbers have to change together.
        look.previewScrollerVisible = rows >= 10;
        look.modeIcon = QStringLiteral("▤");
        look.noMatchesVisible = rows == 0;
        look.noMatchesText = QStringLiteral("No Preview Items");
        // Leaves before the list part, so the list rows keep their defaults and state.items plays
        // no role in a preview.
        return look;
    }

    // The height counts all items up to the row limit, not those after visibleStartIndex, so
    // scrolling does not resize the card.
    look.cardSize = QSize(listWidth, listHeight(int(state.items.size()), state.isCandidateListExpanded));
    look.modeIconVisible = state.mode != PopupMode::smartSource;
    look.smartIconVisible = state.mode == PopupMode::smartSource;
    look.modeIcon = state.mode == PopupMode::snippet ? QStringLiteral("✦") : QStringLiteral("⧉");
    fillRows(look, state);
    setEmptyState(look, state);
    return look;
}
