#pragma once

#include "panel/session/CandidateItem.h"
#include "panel/session/PopupMode.h"
#include "smartfill/model/PreviewItem.h"
#include "smartfill/model/SmartFillMode.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QUuid>
#include <optional>

// The paste panel's whole state. The list session owns the one live instance and hands a copy to
// the window after every change.
struct CandidatePopupState {
    // The list.
    bool isOpen = false;
    PopupMode mode = PopupMode::queue;
    QString query;
    int selectedIndex = 0;
    int visibleStartIndex = 0;
    // Nine rows shown instead of four.
    bool isCandidateListExpanded = false;
    QList<CandidateItem> items;

    // The Smart Fill preview; none outside a preview.
    std::optional<SmartFillMode> smartFillMode;
    QList<PreviewItem> previewItems;
    QString commonFormatInstruction;
    // Field label to its format instruction.
    QMap<QString, QString> formatInstructions;
    bool isPreviewLoading = false;
    // Index in previewItems of the row being extracted now.
    std::optional<int> previewLoadingIndex;
    // Indexes in previewItems whose extraction has finished.
    QSet<int> previewFinishedIndexes;
    // The rows that got no value, by id, with the reason in the user's words: those for the error of
    // their failed request (its details are logged), or "No Preview Items" when the answer held none.
    // Such a row is empty and unchecked like a row the user unchecked; this tells them apart. A value the
    // user types into the row ends its failure.
    QMap<QUuid, QString> previewFailures;

    // Opens the panel on a new list: everything else back to its initial value.
    void reset(PopupMode newMode, QList<CandidateItem> newItems);
    // Closes the panel. Mode, selection and scroll position are kept; the next reset sets them again.
    void close();

private:
    void clearPreview();
};
