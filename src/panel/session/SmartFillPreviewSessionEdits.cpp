// The user's edits of a Smart Fill preview: rows, format instructions, and the apply that asks for the
// preview again with the instructions.
#include "panel/session/SmartFillPreviewSession.h"

#include "panel/session/PreviewRowMerge.h"
#include "platform/runtime/Log.h"
#include "platform/Clock.h"
#include "smartfill/SmartFormatInstructionStore.h"
#include "smartfill/model/SmartFillUXError.h"

using platform::Log;

// Serves a text edit, a check mark change or both: an unset optional leaves that part of the row
// as it is. An id that matches no row changes nothing and publishes nothing.
void SmartFillPreviewSession::updatePreviewItem(const QUuid& id, const std::optional<QString>& value,
                                                   std::optional<bool> isEnabled)
{
    const auto row = std::find_if(state_.previewItems.begin(), state_.previewItems.end(),
                                  [&](const PreviewItem& item) { return item.id == id; });
    if (row == state_.previewItems.end())
        return;
    if (value) {
        row->value = *value;
        // A value the user gives a row that got none ends its failure.
        if (!value->trimmed().isEmpty())
            state_.previewFailures.remove(id);
    }
    if (isEnabled)
        row->isEnabled = *isEnabled;
    publish();
}

// Keeps the text in the session and writes it to the store at once. The rows stay as they are
// until applyFormatInstructions asks for the preview again.
void SmartFillPreviewSession::updateFormatInstruction(const QString& label, const QString& instruction)
{
    state_.formatInstructions.insert(label, instruction);
    smartFill_.formatStore.setInstruction(instruction, label);
    Log::line(QStringLiteral("Format instruction changed: label=") + Log::escaped(label));
}

void SmartFillPreviewSession::updateCommonFormatInstruction(const QString& instruction)
{
    state_.commonFormatInstruction = instruction;
    smartFill_.formatStore.setCommonInstruction(instruction);
    Log::line(QStringLiteral("Common format instruction changed"));
}

// Gives the number of rows now shown, 0 when there is no current request to repeat, or nullopt
// when the answer came too late to use. An answer in time but without rows throws.
QCoro::Task<std::optional<int>> SmartFillPreviewSession::applyFormatInstructions()
{
    if (!currentSmartFillRequest_)
        co_return 0;
    // A copy, because the current request can be replaced during the await, and the check
    // afterwards needs the id that was current at the start.
    const SmartFillRequest shown = *currentSmartFillRequest_;
    QMap<QString, QString> instructions;
    for (auto entry = state_.formatInstructions.cbegin(); entry != state_.formatInstructions.cend(); ++entry) {
        // Blank instructions are dropped, but a kept one goes out untrimmed, unlike the common
        // instruction below: "  " is left out, " upper case " keeps its spaces.
        if (!entry.value().trimmed().isEmpty())
            instructions.insert(entry.key(), entry.value());
    }
    const QString common = state_.commonFormatInstruction.trimmed();
    Log::line(QStringLiteral("Format Apply requested: common=") + Log::boolText(!common.isEmpty())
              + QStringLiteral(", instructions=") + QString::number(instructions.size()));
    smartFill_.formatStore.setCommonInstruction(common);
    smartFill_.formatStore.setInstructions(instructions);

    SmartFillRequest request = shown;
    // The new id is not current yet. Until makeCurrent below, the session still stands on the old
    // request, so an exception or an early return leaves the shown rows alone.
    request.id = QUuid::createUuid();
    request.commonFormatInstruction = common;
    request.formatInstructions = instructions;
    request.createdAt = platform::clock().now();
    Log::line(QStringLiteral("SmartFillRequest includes formatInstructions count=")
              + QString::number(instructions.size()));

    // The session can be destroyed while this coroutine is suspended. The weak pointer lives in
    // the coroutine's own frame, so it can be tested without touching a member, and that test has
    // to come before isCurrent.
    const std::weak_ptr<int> alive = lifetime_;
    const SmartFillResult result = co_await smartFill_.generatePreview(request);
    if (alive.expired())
        co_return std::nullopt;
    // The panel may have moved on to another preview, or closed, meanwhile: the answer is not for it.
    if (!isCurrent(shown.id)) {
        Log::line(QStringLiteral("Format Apply ignored: stale request"));
        co_return std::nullopt;
    }
    // Tested after the stale check, so an empty answer to an abandoned preview is dropped quietly
    // and not reported as an error.
    if (result.items.isEmpty())
        throw SmartFillUXError(SmartFillUXError::Kind::noPreviewItems);

    QList<PreviewItem> fresh;
    for (const PreviewItem& item : result.items)
        fresh.append(PreviewRowMerge::singleLined(item));
    // The check marks as the user left them, also those set while the answer was awaited.
    const QList<PreviewItem> rows = PreviewRowMerge::keepingCheckMarks(state_.previewItems, fresh);

    makeCurrent(request);
    showFinishedRows(result.mode, rows, common);
    // The old selection and scroll position belong to the previous rows. Both are reset before
    // publish, so that the new rows and the selection go out together.
    state_.selectedIndex = 0;
    state_.visibleStartIndex = 0;
    publish();
    Log::line(QStringLiteral("Format Apply success: updated items=") + QString::number(rows.size()));
    co_return int(rows.size());
}
