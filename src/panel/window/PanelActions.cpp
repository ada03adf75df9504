/*
 * Turns requests from the panel's keys, rows and buttons into calls on the host and its session
 * controller, after checking that the mode and the item allow them. The host is fetched through a
 * function at each request, so it may come and go during this object's life. Requests about an
 * item go through itemAt, which yields nothing for an index outside the list. Where the panel has
 * to close before the snippet editor opens, the item's text comes from a copy taken beforehand.
 */
#include "panel/window/PanelActions.h"

#include "panel/session/CandidatePaste.h"
#include "panel/session/CandidateSessionController.h"
#include "panel/session/PreviewFill.h"

PanelActions::PanelActions(std::function<CandidatePanelHost*()> host, PreviewFill& fill)
    : host_(std::move(host))
    , fill_(fill)
{
}

// Returns a copy instead of a reference into the state, so callers can close the panel, which may
// change the list, and still use the item.
std::optional<CandidateItem> PanelActions::itemAt(int index) const
{
    CandidatePanelHost* host = host_();
    if (!host)
        return std::nullopt;
    const QList<CandidateItem>& items = host->controller().state().items;
    // Also covers a selectedIndex that points at nothing, such as a negative one or one left over
    // from a longer list.
    if (index < 0 || index >= items.size())
        return std::nullopt;
    return items.at(index);
}

std::optional<CandidateItem> PanelActions::selectedItem() const
{
    CandidatePanelHost* host = host_();
    return host ? itemAt(host->controller().state().selectedIndex) : std::nullopt;
}

void PanelActions::requestPreview(SmartFillMode mode, const SmartSource& source)
{
    if (CandidatePanelHost* host = host_())
        host->controller().preview().requestPreview(mode, source, host->previousActiveApp());
}

void PanelActions::searchTextEdited(const QString& text)
{
    if (CandidatePanelHost* host = host_())
        host->controller().updateSearch(text);
}

void PanelActions::handleEscape()
{
    // Stopped before the host is asked to close, and without needing a host, so a run in progress
    // ends even when there is none.
    if (fill_.isAutoFilling)
        fill_.stopAutoFill(true);
    if (CandidatePanelHost* host = host_())
        host->cancelCandidateMode();
}

void PanelActions::handleDeleteSelectedItem()
{
    CandidatePanelHost* host = host_();
    if (!host || host->controller().state().items.isEmpty())
        return;
    CandidateSessionController& controller = host->controller();
    // The mode is read only after a deletion that returned true, so it is the mode that holds once
    // the item is gone.
    if (controller.deleteSelectedItem() && controller.state().mode == PopupMode::queue) {
        host->cancelCandidateMode();
        host->showFeedback(0);
    }
}

bool PanelActions::saveSelectedQueueItemAsSnippet()
{
    CandidatePanelHost* host = host_();
    if (!host || host->controller().state().mode != PopupMode::queue)
        return false;
    const std::optional<CandidateItem> selected = selectedItem();
    // Points into the local copy `selected`, so the text stays readable after cancelCandidateMode
    // below.
    const auto* entry = selected ? std::get_if<CandidateItem::QueueEntry>(&selected->content) : nullptr;
    if (!entry)
        return false;
    if (host->controller().state().isOpen)
        host->cancelCandidateMode();
    host->showSnippetEditor(entry->text);
    return true;
}

void PanelActions::triggerPasteAll(CandidatePanelHost::PasteAll action)
{
    CandidatePanelHost* host = host_();
    // An empty queue or another mode ends here silently; missing desktop access, checked next, is
    // the one refusal the user is told about.
    if (!host || host->controller().state().mode != PopupMode::queue || host->isQueueEmpty())
        return;
    if (host->hasDesktopAccess())
        host->runPasteAll(action);
    else
        host->showFeedbackMessage(QStringLiteral("Accessibility Required"));
}

void PanelActions::rowClicked(int index)
{
    CandidatePanelHost* host = host_();
    if (!host || host->controller().state().mode != PopupMode::queue)
        return;
    const std::optional<CandidateItem> item = itemAt(index);
    const std::optional<QString> text = item ? CandidatePaste::text(*item) : std::nullopt;
    // Items without text, or with empty text, ignore the click, so nothing is highlighted or
    // pasted for them.
    if (text && !text->isEmpty())
        host->pasteCandidateWithHighlight(index);
}

void PanelActions::handleRowAction(int slot, const QString& action)
{
    CandidatePanelHost* host = host_();
    if (!host)
        return;
    // Slots count from the first visible row, so the scroll offset is added: with
    // visibleStartIndex 4, slot 2 is item 6.
    const std::optional<CandidateItem> item = itemAt(host->controller().state().visibleStartIndex + slot);
    if (!item)
        return;
    if (const auto* entry = std::get_if<CandidateItem::QueueEntry>(&item->content)) {
        if (action != QLatin1String("snippet"))
            return;
        if (host->controller().state().isOpen)
            host->cancelCandidateMode();
        host->showSnippetEditor(entry->text);
    } else if (const auto* source = std::get_if<SmartSource>(&item->content)) {
        // An action string that names no fill mode gives no value, and the press is ignored.
        if (const auto mode = smartFillModeFromRawValue(action))
            requestPreview(*mode, *source);
    }
}
