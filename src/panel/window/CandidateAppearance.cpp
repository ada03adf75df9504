#include "panel/window/CandidateAppearance.h"

#include "shortcuts/Shortcut.h"
#include "common/GraphemeText.h"
#include "panel/session/CandidateSelection.h"
#include "panel/session/DisplayFormatter.h"
#include "platform/KeyCodes.h"

#include <algorithm>

namespace {

using Spec = CandidateAppearance;

constexpr int listRowHeight = 28;
constexpr int listRowSpacing = 4;
// The header above the rows and the footer strip below them.
constexpr int listChrome = 39 + 24;
constexpr int previewRowHeight = 32;
constexpr int previewInsets = 4 + 4;
constexpr int previewChrome = 144;
constexpr int previewMinimumHeight = 188;
constexpr int maximumPreviewRowsShown = 9;
constexpr qsizetype sourcePreviewLength = 30;

QString keys(quint16 keyCode, quint64 modifiers)
{
    return Shortcut(keyCode, modifiers).displayString();
}

QString oneLine(QString text)
{
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

Spec::RowKind kindOf(const CandidateItem& item)
{
    if (std::holds_alternative<Snippet>(item.content))
        return Spec::RowKind::snippet;
    if (std::holds_alternative<SmartSource>(item.content))
        return Spec::RowKind::smartSource;
    return Spec::RowKind::queue;
}

void fillRows(Spec& spec, const CandidatePopupState& state)
{
    const int limit = CandidateSelection::rowLimit(state.isCandidateListExpanded);
    for (int slot = 0; slot < Spec::slotCount; ++slot) {
        const int index = state.visibleStartIndex + slot;
        if (slot >= limit || index < 0 || index >= state.items.size())
            continue;
        const CandidateItem& item = state.items.at(index);
        Spec::Row& row = spec.rows[std::size_t(slot)];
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

void setEmptyState(Spec& spec, const CandidatePopupState& state)
{
    spec.noMatchesVisible = state.items.isEmpty();
    spec.noMatchesCentred = (state.mode == PopupMode::smartSource && state.items.isEmpty())
        || (state.mode == PopupMode::queue && state.items.isEmpty() && state.query.isEmpty());
    const quint64 option = platform::ModifierFlag::option;
    const quint64 shift = platform::ModifierFlag::shift;
    switch (state.mode) {
    case PopupMode::smartSource:
        spec.noMatchesText = keys(platform::KeyCode::c, option | shift) + QStringLiteral(" to add sources");
        break;
    case PopupMode::queue:
        spec.noMatchesText = state.query.isEmpty() ? keys(platform::KeyCode::c, option) + QStringLiteral(" to copy")
                                                   : QStringLiteral("No snippets");
        break;
    default:
        spec.noMatchesText = QStringLiteral("No matches");
        break;
    }
}

bool selectedIsSmartSource(const CandidatePopupState& state)
{
    return state.selectedIndex >= 0 && state.selectedIndex < state.items.size()
        && std::holds_alternative<SmartSource>(state.items.at(state.selectedIndex).content);
}

void setFooter(Spec& spec, const CandidatePopupState& state, const Spec::Inputs& inputs)
{
    spec.footerText = QStringLiteral("Quit Vendrigal");
    spec.pasteAllVisible = !spec.isPreview && state.mode == PopupMode::queue;
    spec.pasteAllEnabled = !inputs.queueIsEmpty;
    spec.pasteAllVerticalToolTip = inputs.pasteAllVerticalKeys + QStringLiteral(" Paste vertical / Fill Column");
    spec.pasteAllInlineToolTip = inputs.pasteAllInlineKeys + QStringLiteral(" Paste inline / Fill Row");
    spec.autoFillVisible = !spec.isPreview && state.mode == PopupMode::smartSource;
    spec.autoFillTitle = inputs.isAutoFilling ? QStringLiteral("Stop") : QStringLiteral("Auto Fill");
    spec.autoFillEnabled = inputs.isAutoFilling || selectedIsSmartSource(state);
    spec.autoFillToolTip = inputs.isAutoFilling ? QStringLiteral("Stop Auto Fill")
                                                : QStringLiteral("Repeat Smart Fill Row and Fill & Next Row");
}

void setPreviewControls(Spec& spec, const CandidatePopupState& state, const Spec::Inputs& inputs)
{
    const bool loading = state.isPreviewLoading;
    const bool showsFillNext = state.smartFillMode == SmartFillMode::column || state.smartFillMode == SmartFillMode::row;
    spec.fillTitle = loading ? QStringLiteral("Cancel") : QStringLiteral("Fill");
    spec.fillEnabled = spec.isPreview && !inputs.isFilling;
    spec.fillNextVisible = spec.isPreview && showsFillNext;
    spec.fillNextTitle = state.smartFillMode == SmartFillMode::column ? QStringLiteral("Fill & Next Column")
                                                                       : QStringLiteral("Fill & Next Row");
    spec.fillNextEnabled = showsFillNext && !inputs.isFilling && !loading && state.smartFillMode && inputs.hasHost
        && inputs.hasContinuationSource;
    spec.formatEnabled = spec.isPreview && !loading && !inputs.isFilling && !inputs.isApplyingFormat;
    spec.backTitle = QStringLiteral("Close");
    spec.backEnabled = !inputs.isFilling;

    const int rows = int(state.previewItems.size());
    if (spec.isPreview && rows > 0) {
        const int finished = std::min(int(state.previewFinishedIndexes.size()), rows);
        spec.fillProgress = loading ? double(finished) / rows : 1.0;
    }
}

} // namespace

int CandidateAppearance::listHeight(int count, bool isExpanded)
{
    const int shown = count <= 0 ? 1 : std::min(count, CandidateSelection::rowLimit(isExpanded));
    return listRowHeight * shown + listChrome + listRowSpacing * (shown - 1);
}

int CandidateAppearance::previewContentHeight(int count)
{
    return previewInsets + previewRowHeight * std::max(count, 0);
}

int CandidateAppearance::previewViewportHeightFor(int count)
{
    return previewInsets + previewRowHeight * std::clamp(count, 1, maximumPreviewRowsShown);
}

int CandidateAppearance::previewHeight(int count)
{
    return std::max(previewMinimumHeight, previewViewportHeightFor(count) + previewChrome);
}

CandidateAppearance CandidateAppearance::make(const CandidatePopupState& state, const Inputs& inputs)
{
    Spec spec;
    spec.isPreview = state.mode == PopupMode::smartFillPreview;
    spec.modeLabelText = QStringLiteral("switch");
    spec.cardStyle = spec.isPreview || state.mode == PopupMode::smartSource ? PanelStyle::smart : PanelStyle::queue;
    spec.modeLabelHoverColor = state.mode == PopupMode::smartSource ? PanelPalette::smartAccent() : PanelPalette::queueAccent();
    spec.searchVisible = !spec.isPreview && state.mode != PopupMode::smartSource;
    spec.searchPlaceholder = state.mode == PopupMode::queue ? QStringLiteral("Snippet trigger...") : QStringLiteral("Search...");
    spec.modeLabelVisible = !spec.isPreview;
    spec.footerVisible = !spec.isPreview;
    spec.separatorVisible = !spec.isPreview;
    setFooter(spec, state, inputs);
    setPreviewControls(spec, state, inputs);

    if (spec.isPreview) {
        const int rows = int(state.previewItems.size());
        spec.cardSize = QSize(previewWidth, previewHeight(rows));
        spec.bottomOutset = previewBottomOutset;
        spec.previewViewportHeight = previewViewportHeightFor(rows);
        spec.previewScrollerVisible = rows >= 10;
        spec.modeIcon = QStringLiteral("▤");
        spec.noMatchesVisible = rows == 0;
        spec.noMatchesText = QStringLiteral("No Preview Items");
        return spec;
    }

    spec.cardSize = QSize(listWidth, listHeight(int(state.items.size()), state.isCandidateListExpanded));
    spec.modeIconVisible = state.mode != PopupMode::smartSource;
    spec.smartIconVisible = state.mode == PopupMode::smartSource;
    spec.modeIcon = state.mode == PopupMode::snippet ? QStringLiteral("✦") : QStringLiteral("⧉");
    fillRows(spec, state);
    setEmptyState(spec, state);
    return spec;
}
