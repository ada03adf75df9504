/*
 * Gives tests a real CandidateSessionController over fake stores, already open on a list of three
 * sources. A test pushes a sheet context, requests a preview, answers through the fake coordinator
 * and moves the fake clock. Results can be read as the controller's current state, as the series
 * of published states, or as the texts of reported errors.
 */
#pragma once

// A panel session with a sheet context to take and a coordinator the test answers, on the fake clock,
// for the Smart Fill preview session's tests.

#include "PanelFixtures.h"
#include "common/DescribedError.h"
#include "panel/session/CandidateSessionController.h"
#include "smartfill/ai/SmartAIClient.h"
#include "smartfill/model/SmartFillUXError.h"

#include <gtest/gtest.h>

namespace panelfixtures {

class SmartFillPreviewTest : public ::testing::Test {
protected:
    SmartFillPreviewTest()
    {
        // Connected before the list is opened, so no update is missed. Each state is appended as a
        // copy and stays as it was published when the controller moves on.
        QObject::connect(&controller, &CandidateSessionController::updated,
                         [this](const CandidatePopupState& state) { published.append(state); });
        QObject::connect(&preview(), &SmartFillPreviewSession::previewFailed,
                         [this](std::exception_ptr error) { errors.append(DescribedError::text(error)); });
        stores.sources->sources = {invoice, receipt, memo};
        controller.open(PopupMode::smartSource, {});
        // Drops the states published by opening the list, so a test counts only those it causes
        // itself.
        published.clear();
    }

    // The browser extension's push for the selected cell.
    void push(const std::optional<QString>& field, const QStringList& headers, const QString& cell = "C7")
    {
        // Row 7 and column 3 match the default cell C7. Passing another cell changes only its
        // name, not these numbers.
        GoogleSheetsContext context;
        context.activeCell = cell;
        context.activeRow = 7;
        context.activeColumn = 3;
        context.fieldName = field;
        context.neighboringHeaders = headers;
        stores.contexts.update(context);
    }
    // A row preview of the invoice over these headers, the field's own first.
    void requestRow(const QStringList& headers)
    {
        // For an empty header list value(0) yields an empty string, so the context then has a
        // field with no text rather than no field.
        push(headers.value(0), headers);
        controller.preview().requestPreview(SmartFillMode::row, invoice, std::nullopt);
    }
    SmartFillPreviewSession& preview() { return controller.preview(); }
    FakePreviewCoordinator& coordinator() { return stores.coordinator; }
    platform::fake::FakeScheduler& time() { return *stores.environment.fakes.time; }
    const CandidatePopupState& state() const { return controller.state(); }
    QStringList values() const
    {
        QStringList shown;
        for (const PreviewItem& item : controller.state().previewItems)
            shown.append(item.value);
        return shown;
    }
    QStringList labels() const
    {
        QStringList shown;
        for (const PreviewItem& item : controller.state().previewItems)
            shown.append(item.label);
        return shown;
    }
    QList<bool> checkMarks() const
    {
        QList<bool> marks;
        for (const PreviewItem& item : controller.state().previewItems)
            marks.append(item.isEnabled);
        return marks;
    }
    // Wraps the error without throwing it, so a test can hand it over as the outcome of a request.
    static std::exception_ptr failure()
    {
        return std::make_exception_ptr(SmartFillUXError(SmartFillUXError::Kind::invalidPreviewItems));
    }
    static PreviewItem item(const QString& label, const QString& value, bool isEnabled = true)
    {
        return FakePreviewCoordinator::item(label, value, isEnabled);
    }

    // Has to come before controller, which is built from the stores inside it and is destroyed
    // before them.
    Stores stores;
    // The store is given these same sources, so the invoice that requestRow asks for is also one
    // of the listed ones.
    const SmartSource invoice = source("Invoice");
    const SmartSource receipt = source("Receipt");
    const SmartSource memo = source("Memo");
    CandidateSessionController controller{*stores.history, *stores.snippets, *stores.sources, stores.smartFill()};
    testsupport::LogCapture log;
    QList<CandidatePopupState> published;
    QStringList errors;
};

} // namespace panelfixtures
