#include "smartfill/SmartFillExecutor.h"

#include "paste/PasteManager.h"
#include "system/PermissionManager.h"
#include "common/CallbackAwaiter.h"
#include "platform/runtime/Log.h"
#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/Windows.h"
#include "smartfill/SmartFillExecutorError.h"

#include <QStringList>

using platform::Log;

namespace {

QString number(qsizetype value)
{
    return QString::number(value);
}

bool isBlank(const QString& value)
{
    return value.trimmed().isEmpty();
}

qsizetype enabledCount(const QList<PreviewItem>& items)
{
    return std::count_if(items.begin(), items.end(), [](const PreviewItem& item) { return item.isEnabled; });
}

// Resumes once no pasted text waits to be read by its target (or the clipboard's time limit for that has
// passed): the clipboard is written right after, so a text is never replaced before its target fetched it.
CallbackAwaiter<bool> pendingReadDone(WaitScope* scope)
{
    return CallbackAwaiter<bool>(
        [](CallbackAwaiter<bool>::Deliver deliver) {
            platform::clipboard().afterPendingRead([deliver = std::move(deliver)] { deliver(true); });
        },
        scope);
}

} // namespace

// Marks the executor busy for one fill or move, and sets it free however that ends.
class SmartFillExecutor::BusyScope {
public:
    explicit BusyScope(SmartFillExecutor& executor)
        : executor_(executor)
    {
        if (executor_.isBusy_) {
            Log::line(QStringLiteral("SmartFillExecutor refused: another fill is still typing"));
            throw SmartFillExecutorError(SmartFillExecutorError::Kind::fillInProgress);
        }
        executor_.isBusy_ = true;
        executor_.targetHasTakenFocus_ = false;
        executor_.lastPasteAt_.reset();
    }
    ~BusyScope() { executor_.isBusy_ = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    SmartFillExecutor& executor_;
};

SmartFillExecutor::SmartFillExecutor(PasteManager& pasteManager, const PermissionManager& permissions)
    : pasteManager(pasteManager)
    , permissions_(permissions)
{
}

QCoro::Task<> SmartFillExecutor::execute(SmartFillMode mode, QList<PreviewItem> items, Target targetApp)
{
    BusyScope busy(*this);
    if (!permissions_.hasDesktopAccess()) {
        Log::line(QStringLiteral("Smart Fill blocked: X11 input access missing"));
        throw SmartFillExecutorError(SmartFillExecutorError::Kind::desktopAccessMissing);
    }
    Log::line(QStringLiteral("SmartFillExecutor started: mode=") + rawValue(mode) + QStringLiteral(", items=")
              + number(items.size()) + QStringLiteral(", enabled=") + number(enabledCount(items)));
    if (!hasFillableItems(mode, items)) {
        Log::line(QStringLiteral("SmartFillExecutor completed: nothing fillable"));
        co_return;
    }

    // Everything the user had on the clipboard (an image or a file list too) is given back at the end.
    const platform::ClipboardContents saved = platform::clipboard().snapshot();
    if (targetApp)
        platform::windows().activate(*targetApp);
    co_await delayOnScheduler(activationDelay, &waits_);

    std::exception_ptr failure;
    QString failureText;
    try {
        co_await typeValues(mode, items, targetApp);
    } catch (const std::exception& error) {
        failure = std::current_exception();
        failureText = QString::fromUtf8(error.what());
    }
    co_await clipboardWritable();
    platform::clipboard().restore(saved);
    if (failure) {
        Log::line(QStringLiteral("SmartFillExecutor failed: ") + failureText);
        std::rethrow_exception(failure);
    }
    Log::line(QStringLiteral("SmartFillExecutor completed"));
}

QCoro::Task<> SmartFillExecutor::advanceTargetAfterFill(SmartFillMode mode, Target targetApp)
{
    BusyScope busy(*this);
    if (!permissions_.hasDesktopAccess()) {
        Log::line(QStringLiteral("Smart Fill next blocked: X11 input access missing"));
        throw SmartFillExecutorError(SmartFillExecutorError::Kind::desktopAccessMissing);
    }
    // The fill just left the keyboard with the target; a window the user chose since is not taken from them.
    targetHasTakenFocus_ = true;
    requireFocusKept(targetApp);
    co_await delayOnScheduler(advanceDelay, &waits_);
    switch (mode) {
    case SmartFillMode::cell:
        Log::line(QStringLiteral("SmartFillExecutor next target skipped for cell mode"));
        co_return;
    case SmartFillMode::column:
        Log::line(QStringLiteral("SmartFillExecutor moving to next column"));
        co_await pressKey(Qt::Key_Right, targetApp);
        break;
    case SmartFillMode::row:
        Log::line(QStringLiteral("SmartFillExecutor moving to next row"));
        co_await pressKey(Qt::Key_Down, targetApp);
        break;
    }
    co_await delayOnScheduler(advanceSettleDelay, &waits_);
}

// Every mode types something only for checked rows: an unchecked row never changes its cell.
bool SmartFillExecutor::hasFillableItems(SmartFillMode, const QList<PreviewItem>& items)
{
    return enabledCount(items) > 0;
}

bool SmartFillExecutor::needsSequentialFill(const QList<PreviewItem>& items)
{
    return enabledCount(items) < items.size();
}

QString SmartFillExecutor::fillValue(const PreviewItem& item) const
{
    return isBlank(item.value) ? emptyFillValue : item.value;
}

QCoro::Task<> SmartFillExecutor::typeValues(SmartFillMode mode, const QList<PreviewItem>& items, const Target& target)
{
    if (mode == SmartFillMode::cell) {
        const auto first = std::find_if(items.begin(), items.end(), [](const PreviewItem& item) { return item.isEnabled; });
        co_await paste(fillValue(*first), target);
        Log::line(QStringLiteral("Filling item 1/") + number(items.size()) + QStringLiteral(": label=") + first->label
                  + QStringLiteral(", enabled=true"));
        co_return;
    }
    const bool isColumn = mode == SmartFillMode::column;
    if (needsSequentialFill(items)) {
        Log::line(QStringLiteral("SmartFillExecutor batch disabled: unchecked items require safe skip fallback"));
        Log::line(QStringLiteral("SmartFillExecutor safe fallback started"));
        co_await fillSequence(items, isColumn, target);
        co_return;
    }
    QStringList values;
    for (const PreviewItem& item : items)
        values.append(fillValue(item));
    Log::line(QStringLiteral("SmartFillExecutor batch fill: mode=") + rawValue(mode) + QStringLiteral(", values=")
              + number(values.size()) + QStringLiteral(", separator=")
              + (isColumn ? QStringLiteral("newline") : QStringLiteral("tab")));
    co_await paste(values.join(isColumn ? QLatin1Char('\n') : QLatin1Char('\t')), target);
}

// Cell by cell up to the last checked row, stepping over the unchecked ones, then back to the first cell,
// where a batch paste leaves the selection too (Fill & Next moves on from there).
QCoro::Task<> SmartFillExecutor::fillSequence(const QList<PreviewItem>& items, bool isColumn, const Target& target)
{
    const Qt::Key moveKey = isColumn ? Qt::Key_Down : Qt::Key_Right;
    const QString moveLabel = isColumn ? QStringLiteral("down") : QStringLiteral("right");
    const qsizetype total = items.size();
    qsizetype lastChecked = 0;
    for (qsizetype index = 0; index < total; ++index) {
        if (items.at(index).isEnabled)
            lastChecked = index;
    }

    for (qsizetype index = 0; index < total; ++index) {
        const PreviewItem& item = items.at(index);
        const QString position = number(index + 1) + u'/' + number(total) + QStringLiteral(": label=") + item.label;
        if (!item.isEnabled) {
            Log::line(QStringLiteral("Skipping item ") + position + QStringLiteral(", enabled=false"));
        } else {
            Log::line(QStringLiteral("Filling item ") + position + QStringLiteral(", enabled=true"));
            co_await paste(fillValue(item), target);
        }
        if (index < lastChecked) {
            Log::line(QStringLiteral("Moving ") + moveLabel);
            co_await pressKey(moveKey, target);
            co_await delayOnScheduler(moveDelay, &waits_);
        }
    }

    if (lastChecked == 0)
        co_return;
    Log::line(QStringLiteral("SmartFillExecutor returning to first cell: moves=") + number(lastChecked));
    for (qsizetype step = 0; step < lastChecked; ++step) {
        co_await pressKey(isColumn ? Qt::Key_Up : Qt::Key_Left, target);
        co_await delayOnScheduler(moveDelay, &waits_);
    }
}

QCoro::Task<> SmartFillExecutor::paste(const QString& text, const Target& target)
{
    co_await clipboardWritable();
    platform::Clipboard& clipboard = platform::clipboard();
    clipboard.setText(text);
    // Other writers keep off the value until the sheet has read it (or the clipboard's limit passed).
    clipboard.awaitRead(clipboard.readCount());
    co_await delayOnScheduler(clipboardSettleDelay, &waits_);
    requireFocusKept(target);
    // Named, as in pressKey.
    CallbackAwaiter<bool> pasted([this, target](CallbackAwaiter<bool>::Deliver deliver) {
        pasteManager.simulatePaste(target, std::move(deliver));
    }, &waits_);
    const bool sent = co_await pasted;
    if (!sent)
        throw SmartFillExecutorError(SmartFillExecutorError::Kind::targetNotFocused);
    targetHasTakenFocus_ = true;
    lastPasteAt_ = platform::clock().monotonic();
    co_await delayOnScheduler(pasteDelay, &waits_);
}

QCoro::Task<> SmartFillExecutor::clipboardWritable()
{
    if (lastPasteAt_) {
        const auto held = platform::clock().monotonic() - *lastPasteAt_;
        if (held < pasteHoldTime)
            co_await delayOnScheduler(pasteHoldTime - held, &waits_);
    }
    co_await pendingReadDone(&waits_);
}

QCoro::Task<> SmartFillExecutor::pressKey(Qt::Key key, const Target& target)
{
    requireFocusKept(target);
    // A named awaiter (see common/Coroutines.h): a temporary one would be destroyed twice, and with it
    // the target's copy its callback holds, freeing text the caller still uses.
    CallbackAwaiter<bool> pressed([this, key, target](CallbackAwaiter<bool>::Deliver deliver) {
        pasteManager.simulateKeyPress(key, target, std::move(deliver));
    }, &waits_);
    const bool sent = co_await pressed;
    if (!sent)
        throw SmartFillExecutorError(SmartFillExecutorError::Kind::targetNotFocused);
    targetHasTakenFocus_ = true;
}

void SmartFillExecutor::requireFocusKept(const Target& target) const
{
    if (target && targetHasTakenFocus_ && !platform::windows().hasInputFocus(*target))
        throw SmartFillExecutorError(SmartFillExecutorError::Kind::targetNotFocused);
}
