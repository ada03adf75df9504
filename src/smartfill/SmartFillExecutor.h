#pragma once

#include "common/WaitScope.h"
#include "platform/RunningApp.h"
#include "smartfill/model/PreviewItem.h"
#include "smartfill/model/SmartFillMode.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <chrono>
#include <optional>

class PasteManager;
class PermissionManager;

// Types the values of a Smart Fill preview into the sheet as a user would: the text goes to the clipboard,
// the sheet's window gets Ctrl+V, and arrow keys move between cells. A column or row whose rows are all
// checked goes in as one paste of line-feed- or tab-separated values, which the sheet spreads over the
// cells; with a row unchecked, the values go in cell by cell and the unchecked cells are stepped over,
// keeping their content. Afterwards the user's clipboard is given back as it was.
//
// Keys go only to the target application: nothing is typed before its window has the keyboard, and a
// fill stops when the keyboard moves to another window on the way. Every wait runs on the scheduler's
// timers; the main thread keeps serving events. One fill or move at a time: a second one is refused.
// Main thread only.
class SmartFillExecutor {
public:
    using Target = std::optional<platform::RunningApp>;

    // After the target is activated, before the first paste.
    static constexpr std::chrono::milliseconds activationDelay{120};
    // Between the clipboard write and Ctrl+V.
    static constexpr std::chrono::milliseconds clipboardSettleDelay{40};
    // After Ctrl+V, at least; the clipboard is not written again before the target has fetched the text.
    static constexpr std::chrono::milliseconds pasteDelay{120};
    // After Ctrl+V the pasted text stays on the clipboard at least this long, read or not: a browser
    // fetches it when the key arrives but may paste from its copy later, and a new owner of the clipboard
    // makes it drop that copy and fetch again.
    static constexpr std::chrono::milliseconds pasteHoldTime{500};
    // After each arrow key between cells.
    static constexpr std::chrono::milliseconds moveDelay{80};
    // Fill & Next: before the arrow key that moves to the next row or column, and after it.
    static constexpr std::chrono::milliseconds advanceDelay{200};
    static constexpr std::chrono::milliseconds advanceSettleDelay{500};

    // Nothing is typed without desktop access.
    SmartFillExecutor(PasteManager& pasteManager, const PermissionManager& permissions);

    // Types the preview's rows (all of them, checked or not) into the target, or into whatever has the
    // keyboard when there is no target. Throws SmartFillExecutorError: desktopAccessMissing before
    // anything is touched, fillInProgress while another fill or move runs, targetNotFocused when the keys
    // could not go to the target (the clipboard is given back first).
    QCoro::Task<> execute(SmartFillMode mode, QList<PreviewItem> items, Target targetApp);
    // Fill & Next: moves the sheet's selection to the next column (Right) or row (Down); nothing in cell
    // mode. Throws like execute.
    QCoro::Task<> advanceTargetAfterFill(SmartFillMode mode, Target targetApp);

    // Whether a fill or move is under way.
    bool isBusy() const { return isBusy_; }

    PasteManager& pasteManager;
    // What a blank value is pasted as.
    const QString emptyFillValue;

private:
    class BusyScope;

    static bool hasFillableItems(SmartFillMode mode, const QList<PreviewItem>& items);
    static bool needsSequentialFill(const QList<PreviewItem>& items);
    QString fillValue(const PreviewItem& item) const;

    QCoro::Task<> typeValues(SmartFillMode mode, const QList<PreviewItem>& items, const Target& target);
    QCoro::Task<> fillSequence(const QList<PreviewItem>& items, bool isColumn, const Target& target);
    QCoro::Task<> paste(const QString& text, const Target& target);
    QCoro::Task<> pressKey(Qt::Key key, const Target& target);
    // Resumes once the clipboard may be written again: the last paste's text has been held for
    // pasteHoldTime and read by its target (or the clipboard's time limit for that passed).
    QCoro::Task<> clipboardWritable();
    // Throws targetNotFocused unless the target still has the keyboard it took earlier in this fill.
    void requireFocusKept(const Target& target) const;

    const PermissionManager& permissions_;
    bool isBusy_ = false;
    // Whether the target has taken the keyboard in this fill; from then on it must keep it.
    bool targetHasTakenFocus_ = false;
    // When this fill's last Ctrl+V went out.
    std::optional<std::chrono::milliseconds> lastPasteAt_;
    // Last, so that it goes first: a fill still waiting ends (with Cancelled) while the executor stands.
    WaitScope waits_;
};
