// The Smart Fill preview session: the request with its placeholder rows, the cell answer, and the row
// and column extraction whose values are revealed strictly in row order.
#include "panel/session/SmartFillPreviewSession.h"

#include "common/Coroutines.h"
#include "common/DescribedError.h"
#include "common/LogText.h"
#include "panel/session/PreviewRowMerge.h"
#include "panel/session/SmartFillPreviewRequests.h"
#include "platform/runtime/Log.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "smartfill/ai/SmartAIClient.h"
#include "smartfill/SmartFormatInstructionStore.h"
#include "smartfill/bridge/GoogleSheetsContextStore.h"
#include "smartfill/model/SmartFillUXError.h"
#include "sources/SmartSourceManager.h"

using platform::Log;
namespace Requests = SmartFillPreviewRequests;

namespace {

// Texts from the sheet or the sources go into log lines with their control characters escaped.
QString orNil(const std::optional<QString>& text)
{
    // An unset value prints as the word nil, while a value that is set but empty prints as
    // nothing, so the log tells the two apart.
    return Log::escaped(text.value_or(QStringLiteral("nil")));
}

// The text for a row whose extraction answered without an item; it comes from the same error kind
// that an empty cell answer reports, so both read alike.
QString noItemText()
{
    return SmartFillUXError(SmartFillUXError::Kind::noPreviewItems).description();
}

void logLatestContext(const GoogleSheetsContextStore& store)
{
    if (!store.latestContext) {
        Log::line(QStringLiteral("SmartFillRequest latest GoogleSheetsContext exists: false"));
        return;
    }
    const GoogleSheetsContext& latest = *store.latestContext;
    Log::line(QStringLiteral("SmartFillRequest latest GoogleSheetsContext exists: cell=") + Log::escaped(latest.activeCell)
              + QStringLiteral(", field=") + orNil(latest.fieldName) + QStringLiteral(", headers=")
              + QString::number(latest.neighboringHeaders.size()));
}

// A row request keeps the headers from the field's own header on.
void cutHeadersAtField(SmartFillTargetContext& context)
{
    // The index counts into the uncut header list, blank headers included, which is what mid()
    // below needs. None leaves the list as it is.
    const auto start = Requests::fieldHeaderIndex(context);
    if (!start)
        return;
    // With the headers Name, Email, Phone and the field Email, start is 1 and Email, Phone remain.
    // The field's own header stays in as the first row of the preview.
    context.neighboringHeaders = context.neighboringHeaders.mid(*start);
    // Reading fieldName unchecked rests on the index found above: a missing or blank field name
    // gives no index and has already returned.
    Log::line(QStringLiteral("SmartFillRequest Row headers filtered: start=") + Log::escaped(context.fieldName->trimmed())
              + QStringLiteral(", remaining=") + QString::number(context.neighboringHeaders.size()));
}

void logCreated(const SmartFillRequest& request)
{
    QString line = QStringLiteral("SmartFillRequest target context: cell=");
    const std::optional<SmartFillTargetContext>& context = request.targetContext;
    Log::line(line + orNil(context ? context->activeCell : std::nullopt) + QStringLiteral(", field=")
              + orNil(context ? context->fieldName : std::nullopt) + QStringLiteral(", headers=")
              + QString::number(context ? context->neighboringHeaders.size() : 0));
    line = QStringLiteral("SmartFillRequest created: mode=") + rawValue(request.mode) + QStringLiteral(", sources=")
        + QString::number(request.sources.size());
    // Only a column request reads several sources, one per row, so only here does the order of the
    // titles tell which row gets which source.
    if (request.mode == SmartFillMode::column) {
        QStringList titles;
        for (const SmartSource& source : request.sources)
            titles.append(source.title);
        line += QStringLiteral(", order=") + LogText::quotedList(titles);
    }
    Log::line(line);
    Log::line(QStringLiteral("SmartFillRequest includes formatInstructions count=")
              + QString::number(request.formatInstructions.size()));
}

} // namespace

// The stores, the sources and the panel state are held by reference, so their owners must outlive
// the session. Only the two callbacks are moved in.
SmartFillPreviewSession::SmartFillPreviewSession(SmartSourceManager& sources, SmartFillPreviewServices smartFill,
                                                 PreviewStateAccess panel)
    : sources_(sources)
    , smartFill_(std::move(smartFill))
    , state_(panel.state)
    , publish_(std::move(panel.publish))
{
}

// Extraction tasks already started are not stopped here. With no request current, their late
// answers fail isCurrent() and are dropped. The flag must fall together with the scheduled step:
// left true with no step to come, it would keep the next preview's first answer from starting a
// reveal.
void SmartFillPreviewSession::forgetPreviewInFlight()
{
    currentSmartFillRequest_.reset();
    pendingPreviewItemsByIndex_.clear();
    isFlushingPendingPreviewItems_ = false;
    // A reveal step scheduled for the old preview would end the next preview's reveal chain early.
    if (scheduledReveal_)
        platform::scheduler().cancel(*scheduledReveal_);
    scheduledReveal_.reset();
}

void SmartFillPreviewSession::publish()
{
    publish_();
}

void SmartFillPreviewSession::fail(std::exception_ptr error)
{
    Q_EMIT previewFailed(error);
}

// The request.

void SmartFillPreviewSession::requestPreview(SmartFillMode mode, const SmartSource& source,
                                                const std::optional<platform::RunningApp>& targetApp)
{
    // A column preview reads every stored source, whichever one was passed in; cell and row
    // previews read only that one. The passed source is still recorded as the request's
    // selectedSource, which Fill & Next continues from.
    const QList<SmartSource> sources = mode == SmartFillMode::column ? sources_.sources : QList<SmartSource>{source};
    logLatestContext(smartFill_.contextStore);
    // Taken here, also when the request is refused below: one push serves one request.
    std::optional<SmartFillTargetContext> context = smartFill_.contextStore.takeSmartFillTargetContext(targetApp);
    // The cut comes before validation, restored instructions and placeholders, so that all of them
    // and the extraction tasks work from the same shortened header list.
    if (mode == SmartFillMode::row && context)
        cutHeadersAtField(*context);
    // A refusal returns before makeCurrent(), so a preview already on display stays current and
    // its remaining answers are still accepted.
    if (const auto refusal = Requests::validateContext(mode, context)) {
        const SmartFillUXError error(*refusal);
        Log::line(QStringLiteral("SmartFillRequest blocked: mode=") + rawValue(mode) + QStringLiteral(", reason=")
                  + error.description());
        fail(std::make_exception_ptr(error));
        return;
    }

    const QMap<QString, QString> instructions = restoredFormatInstructions(mode, sources, context);
    const SmartFillRequest request{
        .id = QUuid::createUuid(),
        .mode = mode,
        .selectedSource = source,
        .sources = sources,
        .targetContext = context,
        .commonFormatInstruction = smartFill_.formatStore.commonInstructionValue(),
        .formatInstructions = instructions,
        .createdAt = platform::clock().now(),
    };
    // The order matters. The request must be current and its placeholder rows in place before a
    // task starts, because a QCoro task runs at once up to its first suspension and an answer that
    // is ready immediately would otherwise find no request or row to land in.
    makeCurrent(request);
    displayPendingPreview(request);
    logCreated(request);

    switch (mode) {
    case SmartFillMode::row:
        generateRowPreviewByHeader(request);
        break;
    case SmartFillMode::column:
        generateColumnPreviewBySource(request);
        break;
    case SmartFillMode::cell:
        startDetached(runCellTask(request), QStringLiteral("CandidateSessionController"));
        break;
    }
}

QMap<QString, QString> SmartFillPreviewSession::restoredFormatInstructions(
    SmartFillMode mode, const QList<SmartSource>& sources, const std::optional<SmartFillTargetContext>& context) const
{
    // The row labels serve as the lookup keys, so an instruction belongs to a field or header name
    // and not to a source. All rows of a column share one label and with it one instruction.
    const QMap<QString, QString> restored
        = smartFill_.formatStore.instructions(Requests::expectedPreviewLabels(mode, sources, context));
    if (!restored.isEmpty())
        Log::line(QStringLiteral("SmartFillRequest restored format instructions: count=")
                  + QString::number(restored.size()));
    return restored;
}

void SmartFillPreviewSession::makeCurrent(const SmartFillRequest& request)
{
    // Must precede the assignment below, since forgetting the old preview also resets
    // currentSmartFillRequest_.
    forgetPreviewInFlight();
    currentSmartFillRequest_ = request;
}

// Every preview gets a fresh id, so asking for the same cell twice still tells the two answers
// apart. After forgetPreviewInFlight() no id is current.
bool SmartFillPreviewSession::isCurrent(const QUuid& requestID) const
{
    return currentSmartFillRequest_ && currentSmartFillRequest_->id == requestID;
}

// Builds the rows from the same label list that the extraction loops count through, so a task's
// index is also its row's index. Later steps fill these rows in place.
void SmartFillPreviewSession::displayPendingPreview(const SmartFillRequest& request)
{
    QList<PreviewItem> placeholders;
    for (const QString& label :
         Requests::expectedPreviewLabels(request.mode, request.sources, request.targetContext))
        placeholders.append(PreviewItem{QUuid::createUuid(), label, QString(), true, {}, {}, {}});
    // Besides choosing the view, this mode is a condition for accepting answers:
    // applyPreviewItem() and markPreviewItemFinished() drop theirs once the panel is in another
    // mode.
    state_.mode = PopupMode::smartFillPreview;
    state_.smartFillMode = request.mode;
    state_.previewItems = placeholders;
    state_.commonFormatInstruction = request.commonFormatInstruction;
    state_.formatInstructions = request.formatInstructions;
    state_.isPreviewLoading = true;
    state_.previewLoadingIndex = placeholders.isEmpty() ? std::nullopt : std::optional(0);
    // Finished rows are tracked by index, so entries left from the previous preview would make new
    // placeholders count as done.
    state_.previewFinishedIndexes.clear();
    state_.previewFailures.clear();
    state_.selectedIndex = 0;
    state_.visibleStartIndex = 0;
    publish();
}

// The cell answer.

QCoro::Task<> SmartFillPreviewSession::runCellTask(SmartFillRequest request)
{
    // Taken before the await, because the session may be destroyed while the answer is pending and
    // lifetime_ could then no longer be read. The request is a by-value parameter for the same
    // reason: the coroutine keeps its own copy.
    const std::weak_ptr<int> alive = lifetime_;
    std::optional<SmartFillResult> result;
    std::exception_ptr error;
    try {
        result = co_await smartFill_.generatePreview(request);
    } catch (...) {
        // Only kept here, so that the lifetime check below comes before any use of a member, for a
        // failure as for an answer.
        error = std::current_exception();
    }
    if (alive.expired())
        co_return;
    // No error means a result is set. displayPreview() does its own check for a stale request, so
    // none is needed here.
    if (result) {
        displayPreview(*result);
        co_return;
    }
    Log::line(QStringLiteral("Error generating preview: ") + DescribedError::text(error));
    // The failure is told to the user whichever preview is on display, but it ends only its own.
    if (isCurrent(request.id)) {
        failUnfinishedRows(SmartAIClient::userText(error));
        state_.isPreviewLoading = false;
        state_.previewLoadingIndex.reset();
        publish();
    }
    fail(error);
}

// Changes the state without publishing it; the caller settles the loading fields first and then
// publishes once. Rows already final keep their value or their own failure reason.
void SmartFillPreviewSession::failUnfinishedRows(const QString& reason)
{
    for (int index = 0; index < state_.previewItems.size(); ++index) {
        if (!state_.previewFinishedIndexes.contains(index))
            failRow(index, reason);
    }
}

// Does not check the index, so the caller must pass one within previewItems. The reason is stored
// under the row's id, the finished mark under its index.
void SmartFillPreviewSession::failRow(int index, const QString& reason)
{
    PreviewItem& row = state_.previewItems[index];
    row.value.clear();
    row.isEnabled = false;
    state_.previewFailures.insert(row.id, reason);
    state_.previewFinishedIndexes.insert(index);
}

void SmartFillPreviewSession::showFinishedRows(SmartFillMode mode, const QList<PreviewItem>& rows,
                                                  const QString& commonInstruction)
{
    state_.mode = PopupMode::smartFillPreview;
    state_.smartFillMode = mode;
    state_.previewItems = rows;
    state_.commonFormatInstruction = commonInstruction;
    state_.isPreviewLoading = false;
    state_.previewLoadingIndex.reset();
    state_.previewFinishedIndexes.clear();
    // Every row counts as final, so three rows give the indexes 0, 1 and 2 and
    // nextUnfinishedPreviewIndex() finds none.
    for (int index = 0; index < rows.size(); ++index)
        state_.previewFinishedIndexes.insert(index);
    state_.previewFailures.clear();
}

void SmartFillPreviewSession::displayPreview(const SmartFillResult& result)
{
    Log::line(QStringLiteral("SmartFillResult displayed: mode=") + rawValue(result.mode) + QStringLiteral(", items=")
              + QString::number(result.items.size()));
    // Decided once, before anything changes: an empty answer is reported even when stale, while
    // rows are replaced only for the current request.
    const bool current = isCurrent(result.requestID);
    if (result.items.isEmpty()) {
        // Told to the user whichever preview is on display; only its own preview loses its rows.
        if (current) {
            state_.previewItems.clear();
            state_.isPreviewLoading = false;
            state_.previewLoadingIndex.reset();
            publish();
        } else {
            Log::line(QStringLiteral("SmartFillResult ignored: stale request"));
        }
        fail(std::make_exception_ptr(SmartFillUXError(SmartFillUXError::Kind::noPreviewItems)));
        return;
    }
    if (!current) {
        Log::line(QStringLiteral("SmartFillResult ignored: stale request"));
        return;
    }
    QList<PreviewItem> rows;
    for (const PreviewItem& item : result.items)
        rows.append(PreviewRowMerge::singleLined(item));
    // The request can be read unchecked, since isCurrent() was true above and nothing in between
    // resets it.
    showFinishedRows(result.mode, rows, currentSmartFillRequest_->commonFormatInstruction);
    publish();
}

// The continuation of Fill & Next.

std::optional<SmartSource> SmartFillPreviewSession::continuationSourceForCurrentPreview(SmartFillMode mode) const
{
    // A cell preview has nothing to continue with. A column preview reads the whole stored list
    // anyway, so it keeps its recorded source, or takes the first stored one. A row preview moves
    // on to the next source.
    switch (mode) {
    case SmartFillMode::cell:
        return std::nullopt;
    case SmartFillMode::column:
        if (currentSmartFillRequest_ && currentSmartFillRequest_->selectedSource)
            return currentSmartFillRequest_->selectedSource;
        return sources_.sources.isEmpty() ? std::nullopt : std::optional(sources_.sources.first());
    case SmartFillMode::row:
        return nextSourceForCurrentPreview();
    }
    return std::nullopt;
}

std::optional<SmartSource> SmartFillPreviewSession::nextSourceForCurrentPreview() const
{
    if (!currentSmartFillRequest_)
        return std::nullopt;
    // Compares with the sources stored now, not with the request's own list, which for a row holds
    // a single source. With A, B, C stored, B leads to C and C to none; if B has since been
    // removed, A comes next.
    return Requests::nextSource(currentSmartFillRequest_->selectedSource, sources_.sources);
}

// The extraction.

void SmartFillPreviewSession::generateRowPreviewByHeader(const SmartFillRequest& request)
{
    // Row labels come from the headers alone, hence the empty source list.
    const QStringList headers = Requests::expectedPreviewLabels(SmartFillMode::row, {}, request.targetContext);
    const int total = int(headers.size());
    Log::line(QStringLiteral("SmartFill per-header extraction started: headers=") + QString::number(total));
    const std::optional<QUuid> selectedID
        = request.selectedSource ? std::optional(request.selectedSource->id) : std::nullopt;
    // The tasks are started one after another without waiting for their answers, which may arrive
    // in any order. The index passed along ties each answer to its row.
    for (int index = 0; index < total; ++index) {
        const QString& header = headers.at(index);
        SmartFillRequest subRequest = Requests::headerSubRequest(request, header, platform::clock().now());
        startDetached(runExtraction(std::move(subRequest), request.id, index, total,
                                    Extraction{true, header, header, selectedID}),
                      QStringLiteral("CandidateSessionController"));
    }
}

void SmartFillPreviewSession::generateColumnPreviewBySource(const SmartFillRequest& request)
{
    // Without sources there are no rows and no task that could ever end the loading state set by
    // displayPendingPreview(), so it is ended here.
    if (request.sources.isEmpty()) {
        state_.isPreviewLoading = false;
        state_.previewLoadingIndex.reset();
        publish();
        fail(std::make_exception_ptr(SmartFillUXError(SmartFillUXError::Kind::noPreviewItems)));
        return;
    }
    // Needs a context with a field name; both must be ensured before this method is called.
    const QString field = request.targetContext->fieldName->trimmed();
    const int total = int(request.sources.size());
    Log::line(QStringLiteral("SmartFill per-source extraction started: sources=") + QString::number(total)
              + QStringLiteral(", field=") + Log::escaped(field));
    for (int index = 0; index < total; ++index) {
        const SmartSource& source = request.sources.at(index);
        SmartFillRequest subRequest = Requests::sourceSubRequest(request, source, field, platform::clock().now());
        // All rows carry the field name as label, so the source's title is passed separately to
        // tell the tasks apart in the log.
        startDetached(runExtraction(std::move(subRequest), request.id, index, total,
                                    Extraction{false, source.title, field, source.id}),
                      QStringLiteral("CandidateSessionController"));
    }
}

// Parameters are taken by value because the caller's loop variables are gone by the time the
// answer arrives. requestID is the id of the whole preview, and it, not the sub-request, decides
// whether the answer is still wanted.
QCoro::Task<> SmartFillPreviewSession::runExtraction(SmartFillRequest subRequest, QUuid requestID, int index,
                                                         int total, Extraction extraction)
{
    const std::weak_ptr<int> alive = lifetime_;
    const QString kind = extraction.isRow ? QStringLiteral("header") : QStringLiteral("source");
    Log::line(QStringLiteral("SmartFill extracting ") + kind + u' ' + QString::number(index + 1) + u'/'
              + QString::number(total) + QStringLiteral(": ") + Log::escaped(extraction.name));
    std::optional<SmartFillResult> result;
    std::exception_ptr error;
    try {
        result = co_await smartFill_.generatePreview(std::move(subRequest));
    } catch (...) {
        error = std::current_exception();
    }
    if (alive.expired())
        co_return;

    // Exactly one of error and result is set here, so the branches below may read the result
    // unchecked. A failed extraction ends only its own row and does not emit previewFailed().
    if (error) {
        Log::line(QStringLiteral("SmartFill ") + kind + QStringLiteral(" extraction failed: ") + kind + u'='
                  + Log::escaped(extraction.name) + QStringLiteral(", error=") + DescribedError::text(error));
        markPreviewItemFinished(requestID, index, SmartAIClient::userText(error));
    } else if (result->items.isEmpty()) {
        Log::line(QStringLiteral("SmartFill ") + kind + QStringLiteral(" returned no item: ") + Log::escaped(extraction.name));
        markPreviewItemFinished(requestID, index, noItemText());
    } else {
        // One value per row: the first item, under the row's own label.
        PreviewItem item = result->items.first();
        item.label = extraction.label;
        // A source named by the answer wins; the fallback is the selected source for a row and the
        // task's own source for a column.
        if (!item.sourceID)
            item.sourceID = extraction.fallbackSourceID;
        applyPreviewItem(item, requestID, index, total);
    }
}

// The reveal.

void SmartFillPreviewSession::applyPreviewItem(PreviewItem item, const QUuid& requestID, int index, int total)
{
    // An answer for a replaced preview, or one that comes after the panel left the preview, is
    // dropped without a trace in the state.
    if (!isCurrent(requestID) || state_.mode != PopupMode::smartFillPreview || index >= state_.previewItems.size())
        return;
    pendingPreviewItemsByIndex_.insert(index, PreviewRowMerge::singleLined(std::move(item)));
    // If a reveal is already running, queuing the item is enough, as a later step picks it up.
    // With three rows, an answer for row 2 waits; row 0 is then shown at once; when row 1 arrives
    // it is shown, and row 2 follows 140 ms later.
    if (!isFlushingPendingPreviewItems_) {
        isFlushingPendingPreviewItems_ = true;
        flushNextPendingPreviewItem(requestID, total);
    }
    updatePreviewLoadingState(total);
    publish();
}

void SmartFillPreviewSession::markPreviewItemFinished(const QUuid& requestID, int index, const QString& reason)
{
    if (!isCurrent(requestID) || state_.mode != PopupMode::smartFillPreview || index < 0
        || index >= state_.previewItems.size())
        return;
    // Final at once, so that the rows below need not wait for it.
    failRow(index, reason);
    const int total = int(state_.previewItems.size());
    // A failure can free rows that were waiting behind it: if row 1 is queued and row 0 fails, row
    // 1 is revealed right away.
    if (!isFlushingPendingPreviewItems_) {
        isFlushingPendingPreviewItems_ = true;
        flushNextPendingPreviewItem(requestID, total);
    }
    updatePreviewLoadingState(total);
    publish();
}

void SmartFillPreviewSession::flushNextPendingPreviewItem(const QUuid& requestID, int total)
{
    if (!isCurrent(requestID) || state_.mode != PopupMode::smartFillPreview) {
        isFlushingPendingPreviewItems_ = false;
        return;
    }
    const std::optional<int> next = nextUnfinishedPreviewIndex();
    // The chain stops at the first gap, or when all rows are final. Clearing the flag lets the
    // next answer or failure start it again.
    if (!next || !pendingPreviewItemsByIndex_.contains(*next) || *next >= state_.previewItems.size()) {
        isFlushingPendingPreviewItems_ = false;
        updatePreviewLoadingState(total);
        publish();
        return;
    }
    const int index = *next;
    const PreviewItem row = PreviewRowMerge::revealed(state_.previewItems.at(index), pendingPreviewItemsByIndex_.take(index));
    state_.previewItems[index] = row;
    // Marked before the next step is scheduled, so that step looks at the row after this one.
    state_.previewFinishedIndexes.insert(index);
    Log::line(QStringLiteral("SmartFill displayed extracted item ") + QString::number(index + 1) + u'/'
              + QString::number(total) + QStringLiteral(": ") + Log::escaped(row.label));
    updatePreviewLoadingState(total);
    publish();

    const std::weak_ptr<int> alive = lifetime_;
    // The flag stays true during the delay, so answers arriving meanwhile are queued instead of
    // being shown early. A step is scheduled even after the last row; it finds nothing left and
    // clears the flag. The id is kept so that forgetPreviewInFlight() can cancel the step.
    scheduledReveal_ = platform::scheduler().after(bufferedPreviewRevealDelay, [this, alive, requestID, total] {
        if (alive.expired())
            return;
        // Reset before the call, because the call may schedule another step and store its id here.
        scheduledReveal_.reset();
        flushNextPendingPreviewItem(requestID, total);
    });
}

void SmartFillPreviewSession::updatePreviewLoadingState(int total)
{
    // Limits the check to rows that exist and treats a negative total as 0. With a count of 0
    // everything counts as finished and loading ends.
    const int count = std::min(int(state_.previewItems.size()), std::max(total, 0));
    bool allFinished = true;
    for (int index = 0; index < count && allFinished; ++index)
        allFinished = state_.previewFinishedIndexes.contains(index);
    state_.isPreviewLoading = !allFinished;
    // A row extracted but not yet revealed still counts as loading. With three rows and 0 and 2
    // finished, loading stays on and the index is 1.
    state_.previewLoadingIndex = allFinished ? std::nullopt : nextUnfinishedPreviewIndex();
}

// Scans from the top because finished rows need not be contiguous: a failed row is final at once,
// even while rows above it still wait.
std::optional<int> SmartFillPreviewSession::nextUnfinishedPreviewIndex() const
{
    for (int index = 0; index < state_.previewItems.size(); ++index) {
        if (!state_.previewFinishedIndexes.contains(index))
            return index;
    }
    return std::nullopt;
}
