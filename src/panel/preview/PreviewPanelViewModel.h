#pragma once

#include "panel/session/CandidatePopupState.h"
#include "smartfill/model/PreviewItem.h"
#include "smartfill/model/SmartFillMode.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

// The Smart Fill preview's rows as the window shows them, made from the panel's state, with the format
// data the format rules panel is configured from. The window makes one and keeps it.
class PreviewPanelViewModel {
public:
    struct Row {
        QUuid id;
        QString label;
        // As stored, not yet on one line.
        QString value;
        bool isEnabled = false;
        // The row's value is being extracted now.
        bool isLoading = false;
        // The row waits for a value.
        bool isPending = false;
        // The row's answer has been revealed, so a value appearing now slides in.
        bool shouldAnimateValue = false;

        bool operator==(const Row&) const = default;
    };

    QList<Row> rows;
    QList<PreviewItem> items;
    std::optional<SmartFillMode> mode;
    QString commonFormatInstruction;
    QMap<QString, QString> formatInstructions;
    bool isVisible = false;
    bool isLoading = false;
    int finishedCount = 0;
    // The edits the rows report, by item id; the window passes them to the panel's controller.
    std::function<void(const QUuid&, const QString&)> onValueChanged;
    std::function<void(const QUuid&, bool)> onEnabledChanged;

    // Visible exactly in the preview mode; outside it the model is reset.
    void update(const CandidatePopupState& state);
    // Everything back to empty; the two callbacks stay.
    void reset();
    QList<QUuid> rowIDs() const;
    // Fill & Next is offered for column and row previews.
    bool showsFillNext() const;
};
