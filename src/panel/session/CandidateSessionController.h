#pragma once

#include "panel/session/CandidatePopupState.h"
#include "panel/session/SmartFillPreviewSession.h"

#include <QObject>
#include <optional>

class HistoryManager;
class SnippetManager;
class SmartSourceManager;

// The paste panel's list session, and the owner of the panel's one state. It opens and closes the
// state, builds the rows for the mode and search text, moves the selection, switches modes and deletes
// the selected entry from its store. The Smart Fill preview of the same panel is its preview session,
// which it makes and keeps: that session writes the preview's part of the state through the access this
// session hands it, and is given a clean slate at every open and close. Every change of the state, by
// either session, goes out once through updated(), synchronously, at the end of the operation that made
// it; operations that find nothing to do publish nothing. Main thread only.
class CandidateSessionController : public QObject {
    Q_OBJECT

public:
    CandidateSessionController(HistoryManager& history, SnippetManager& snippets, SmartSourceManager& sources,
                               SmartFillPreviewServices smartFill);

    // The panel's whole state, as the last operation left it.
    const CandidatePopupState& state() const { return state_; }
    SmartFillPreviewSession& preview() { return preview_; }
    const SmartFillPreviewSession& preview() const { return preview_; }

    // A fresh state with the mode and rows: open, no search, first row selected, list collapsed.
    void open(PopupMode mode, QList<CandidateItem> items);
    // Closed, no rows, no search, no preview; mode, selection and scroll position are kept.
    void close();
    void updateSearch(const QString& query);
    // Tab: queue to Smart Source (search emptied), anything else to queue, the preview to Smart Source.
    void switchMode();
    void moveSelection(bool up);
    void scrollSelection(bool down, int steps);
    void selectCandidate(int index);
    // Builds the rows again from the stores; see CandidateSelection::takeRows for the index.
    void rebuildCandidates(std::optional<int> preserveIndex);
    // Deletes the selected queue entry or Smart Source from its store; answers whether that store is now
    // empty. Snippet rows and the preview delete nothing.
    bool deleteSelectedItem();

Q_SIGNALS:
    // A copy of the state after each change.
    void updated(const CandidatePopupState& state);

private:
    // Tests set a state up without the steps that lead there.
    friend class CandidateSessionProbe;

    void publish();

    HistoryManager& history_;
    SnippetManager& snippets_;
    SmartSourceManager& sources_;
    CandidatePopupState state_;
    SmartFillPreviewSession preview_;
};
