#pragma once

#include "panel/session/CandidateItem.h"
#include "panel/session/CandidatePanelHost.h"
#include "smartfill/model/SmartFillMode.h"

#include <QString>
#include <functional>
#include <optional>

class PreviewFill;
struct SmartSource;

// What the paste panel's keys, rows and buttons ask for, carried out through the panel's host: pastes,
// deletion, the snippet editor, previews, the paste-all actions and closing. The window makes it and
// keeps it; without a host nothing happens.
class PanelActions {
public:
    PanelActions(std::function<CandidatePanelHost*()> host, PreviewFill& fill);

    // A press on the list row showing item `index` (an index into the state's items).
    void rowClicked(int index);
    // A press on an action button of the row in slot `slot` (0 to 8 from the top of the visible list).
    void handleRowAction(int slot, const QString& action);
    void searchTextEdited(const QString& text);
    void triggerPasteAll(CandidatePanelHost::PasteAll action);
    // Ctrl+S: the selected queue entry goes to the snippet editor; false when the selection is none.
    bool saveSelectedQueueItemAsSnippet();
    // Stops Auto Fill (saying so) and closes the panel, in every mode.
    void handleEscape();
    // Deletes the selected entry; the panel closes with a count of 0 when the queue became empty.
    void handleDeleteSelectedItem();
    // The preview of the source for the application the panel floats over.
    void requestPreview(SmartFillMode mode, const SmartSource& source);
    std::optional<CandidateItem> selectedItem() const;

private:
    std::optional<CandidateItem> itemAt(int index) const;

    std::function<CandidatePanelHost*()> host_;
    PreviewFill& fill_;
};
