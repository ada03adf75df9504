/*
 * Connects the paste panel's controller and window to the desktop around them. Opening fills the
 * controller first, and on a later turn records the target application, starts the mouse and host
 * window monitors and shows the window. Closing stops both monitors and closes the state at once,
 * then dismisses the window on a later turn. Pastes copy their text and target before closing,
 * because both come from state that can change afterwards. The record of the target application is
 * shared with the rest of the program through a reference, so each opening updates it there too.
 */
#include "panel/PanelHosting.h"

#include "paste/PasteService.h"
#include "snippets/SnippetManager.h"
#include "stores/AppSettings.h"
#include "stores/HistoryManager.h"
#include "system/PermissionManager.h"
#include "system/ScreenHelper.h"
#include "system/ShortcutManager.h"
#include "panel/session/CandidatePaste.h"
#include "panel/session/CandidateRows.h"
#include "panel/session/CandidateSessionController.h"
#include "panel/window/CandidateWindow.h"
#include "panel/window/PanelPlacement.h"
#include "panel/window/OutsideClick.h"
#include "platform/runtime/Log.h"
#include "platform/MouseMonitor.h"
#include "platform/Scheduler.h"
#include "platform/Screens.h"
#include "platform/Windows.h"
#include "sources/SmartSourceManager.h"

using platform::Log;

// Apart from the services, which are moved in, the host keeps references, so the collaborators and
// the application record must outlive it.
PanelHosting::PanelHosting(Collaborators collaborators, std::optional<platform::RunningApp>& previousActiveApp,
                           Services services)
    : controller_(collaborators.controller)
    , window_(collaborators.window)
    , history_(collaborators.history)
    , snippets_(collaborators.snippets)
    , sources_(collaborators.sources)
    , pasteService_(collaborators.pasteService)
    , shortcuts_(collaborators.shortcuts)
    , settings_(collaborators.settings)
    , permissions_(collaborators.permissions)
    , previousActiveApp_(previousActiveApp)
    , services_(std::move(services))
{
}

PanelHosting::~PanelHosting()
{
    stopGlobalMouseMonitor();
    stopHostWindowMonitor();
    // Another host may have taken over the window by now; its registration must not be cleared.
    if (window_.host() == this)
        window_.setHost(nullptr);
}

void PanelHosting::later(std::chrono::milliseconds delay, std::function<void(PanelHosting&)> step)
{
    // The weak pointer expires when lifetime_ is destroyed with the host, so the step tests it
    // before touching the captured `this`. The test is enough only because the host and its steps
    // share the main thread.
    const std::weak_ptr<int> alive = lifetime_;
    platform::scheduler().after(delay, [this, alive, step = std::move(step)] {
        if (!alive.expired())
            step(*this);
    });
}

bool PanelHosting::isOpen() const
{
    return controller_.state().isOpen;
}

// Opening.

void PanelHosting::openPastePanel()
{
    Log::line(QStringLiteral("[AppDelegate] openPastePanel called. isOpen=") + Log::boolText(isOpen()));
    if (isOpen()) {
        // False means down, so pressing the shortcut again walks through the rows instead of
        // reopening the panel.
        controller_.moveSelection(false);
        return;
    }
    const PopupMode mode = CandidateRows::openingMode(history_.items().isEmpty(), snippets_.snippets.isEmpty(),
                                                      sources_.sources.isEmpty());
    Log::line(QStringLiteral("[AppDelegate] openPastePanel: opening with mode ")
              + (mode == PopupMode::queue ? QStringLiteral("Queue") : QStringLiteral("Smart")));
    // The rows must match the mode: the queue's entries for queue mode, the Smart Sources for any
    // other.
    controller_.open(mode, mode == PopupMode::queue ? CandidateRows::queueRows(history_.items())
                                                    : CandidateRows::sourceRows(sources_.sources));
    // The state reaches the window on a turn of the main queue queued before this one, so the window has
    // drawn it by the time it shows.
    later(std::chrono::milliseconds(0),
          [](PanelHosting& host) { host.attachPanel(platform::windows().frontApplication()); });
}

void PanelHosting::presentSmartPreview(SmartFillMode mode, const SmartSource& source,
                                       const std::optional<platform::RunningApp>& targetApp)
{
    controller_.open(PopupMode::smartSource, CandidateRows::sourceRows(sources_.sources));
    // The source and target are captured by value, since the caller's references may be gone when
    // the step runs. The target is the one given, else the application in front, else the one last
    // recorded.
    later(std::chrono::milliseconds(0), [mode, source, targetApp](PanelHosting& host) {
        std::optional<platform::RunningApp> target = targetApp;
        if (!target)
            target = platform::windows().frontApplication();
        if (!target)
            target = host.previousActiveApp_;
        host.attachPanel(target);
        // The preview is requested after attaching, so the recorded application is already the one
        // the preview is for.
        host.controller_.preview().requestPreview(mode, source, target);
    });
}

void PanelHosting::attachPanel(const std::optional<platform::RunningApp>& target)
{
    // An empty target is recorded as well: it erases the earlier application, and later pastes are
    // then handed no target.
    previousActiveApp_ = target;
    const auto snapshot = CandidateHostWindowSnapshot::capture(target, permissions_.hasDesktopAccess());
    window_.setHost(this);
    // The mouse monitor is asked directly, with no flag kept here, so a watch already running is
    // not started twice.
    if (!isWatchingMouse())
        startGlobalMouseMonitor();
    startHostWindowMonitor(snapshot);
    const QPointF anchor(platform::screens().mouseLocation());
    window_.show(anchor, resolvePanelTargetScreen(snapshot));
}

// The screen under the mouse wins, since the panel opens there. The host window's screen comes
// next, and the main or first screen is the last resort.
std::optional<platform::ScreenInfo> PanelHosting::resolvePanelTargetScreen(
    const std::optional<CandidateHostWindowSnapshot>& snapshot) const
{
    if (auto screen = ScreenHelper::resolveMouseScreen())
        return screen;
    if (snapshot) {
        if (auto screen = ScreenHelper::screenForFrame(snapshot->frame))
            return screen;
    }
    return ScreenHelper::mainOrFirstScreen();
}

// Outside clicks.

bool PanelHosting::isWatchingMouse() const
{
    return platform::mouseMonitor().isWatching();
}

void PanelHosting::startGlobalMouseMonitor()
{
    const std::weak_ptr<int> alive = lifetime_;
    platform::mouseMonitor().start([this, alive](const platform::MousePress& press) {
        if (!alive.expired())
            handleMousePress(press);
    });
}

void PanelHosting::stopGlobalMouseMonitor()
{
    if (isWatchingMouse())
        platform::mouseMonitor().stop();
}

void PanelHosting::handleMousePress(const platform::MousePress& press)
{
    // While a Smart Fill preview is shown, presses never close the panel, wherever they land.
    if (!isOpen() || controller_.state().mode == PopupMode::smartFillPreview)
        return;
    OutsideClick::Press described;
    described.point = press.location;
    described.isPanelOpen = true;
    described.mode = controller_.state().mode;
    described.isInsidePanel = window_.containsInteractivePoint(press.location);
    described.isOnOwnWindow = press.isOnOwnWindow;
    described.followsHostWindow = hostWindowSnapshot_.has_value();
    // The frame is read anew at each press, because the one from the last periodic check can be up
    // to an interval old.
    if (hostWindowSnapshot_)
        described.hostFrame = platform::windows().windowFrame(hostWindowSnapshot_->window);
    if (!OutsideClick::closesPanel(described))
        return;
    // Auto Fill is stopped here explicitly, because cancelCandidateMode() leaves it running while
    // the window is closing for a fill.
    window_.stopAutoFill(false);
    cancelCandidateMode();
}

// Following the host window.

void PanelHosting::startHostWindowMonitor(const std::optional<CandidateHostWindowSnapshot>& snapshot)
{
    // Any earlier timer goes first, so reopening over another window never leaves two checks
    // moving the panel. Without a snapshot the panel simply follows nothing.
    stopHostWindowMonitor();
    if (!snapshot)
        return;
    hostWindowSnapshot_ = snapshot;
    lastHostWindowFrame_ = snapshot->frame;
    const std::weak_ptr<int> alive = lifetime_;
    // The task carries its own copy, because the check can reset hostWindowSnapshot_ while it is
    // still using the snapshot.
    hostWindowMonitorTimer_ = platform::scheduler().every(hostWindowCheckInterval, [this, alive, held = *snapshot] {
        if (!alive.expired())
            validateCandidateHostWindow(held);
    });
}

void PanelHosting::stopHostWindowMonitor()
{
    // Calling this with no timer running is harmless, which lets the destructor, a restart and
    // every close use it freely.
    if (hostWindowMonitorTimer_)
        platform::scheduler().cancel(*hostWindowMonitorTimer_);
    hostWindowMonitorTimer_.reset();
    hostWindowSnapshot_.reset();
    lastHostWindowFrame_.reset();
}

void PanelHosting::validateCandidateHostWindow(const CandidateHostWindowSnapshot& snapshot)
{
    // If the panel was closed by another route, the check ends its own timer here.
    if (!isOpen()) {
        stopHostWindowMonitor();
        return;
    }
    const std::optional<QRect> frame = platform::windows().windowFrame(snapshot.window);
    if (!frame) {
        // The host window was closed, or its application no longer answers.
        cancelCandidateMode();
        // Closing has just reset the last frame; going on would store a value again for a window
        // no longer followed.
        return;
    }
    // The panel moves by the change since the previous check. If the followed corner goes from
    // (100, 50) to (130, 45), the panel moves by (30, -5), keeping its offset from that corner.
    if (lastHostWindowFrame_) {
        const QPoint delta
            = PanelPlacement::followedCorner(*frame) - PanelPlacement::followedCorner(*lastHostWindowFrame_);
        window_.moveBy(delta.x(), delta.y());
    }
    // Storing the new frame makes the next difference start from here; otherwise the same movement
    // would be applied again at every check.
    lastHostWindowFrame_ = frame;
}

// Closing.

void PanelHosting::cancelCandidateMode()
{
    // Auto Fill ends with every close but the one its own fill makes, so no later preview is typed into
    // the sheet without the user asking (a paste from a panel opened while a fill types is such a close).
    if (!window_.isClosingForFill())
        window_.stopAutoFill(false);
    stopGlobalMouseMonitor();
    stopHostWindowMonitor();
    controller_.close();
    // Only the window's part waits for a later turn. Callers go on at once, so a paste is handed
    // to the paste service before this step dismisses the panel.
    later(std::chrono::milliseconds(0), [](PanelHosting& host) {
        CandidateWindow& window = host.window_;
        // The panel took the keyboard from the application it floated over: it goes back there, unless
        // that window is gone (the window manager then chooses).
        const bool heldKeyboard = window.holdsKeyboard();
        window.dismiss();
        const std::optional<platform::RunningApp>& last = host.previousActiveApp_;
        if (heldKeyboard && last && platform::windows().windowFrame(last->window))
            platform::windows().activate(*last);
    });
}

// Pasting.

void PanelHosting::confirmAndInsert()
{
    const CandidatePopupState& state = controller_.state();
    // An empty list ends here too, as index 0 is not below size 0. The panel closes and nothing is
    // pasted.
    if (state.selectedIndex < 0 || state.selectedIndex >= state.items.size()) {
        cancelCandidateMode();
        return;
    }
    // The item is copied because `state` refers to the controller's live state, which the close
    // below changes.
    const CandidateItem item = state.items.at(state.selectedIndex);
    const std::optional<QString> text = CandidatePaste::text(item);
    const std::optional<platform::RunningApp> target = previousActiveApp_;
    cancelCandidateMode();
    if (text)
        pasteService_.insert(*text, target);
    // Only queue entries can be deleted after a paste; rows of other kinds stay in their stores.
    const auto* entry = std::get_if<CandidateItem::QueueEntry>(&item.content);
    if (entry && AppSettings::deletePastedQueueItems()) {
        // The entry shown, wherever the queue has moved it since the rows were built; nothing when it is
        // no longer there.
        if (const auto index = CandidateRows::currentQueueIndex(history_.items(), *entry))
            history_.deleteAt(*index);
    }
}

void PanelHosting::selectCandidateWithHighlight(int index)
{
    if (index < 0 || index >= controller_.state().items.size())
        return;
    controller_.selectCandidate(index);
    // The pause lets the highlight be seen. The step pastes whatever row is selected when it runs,
    // so moving the selection meanwhile changes the result; closing the panel cancels the paste.
    later(highlightDelay, [](PanelHosting& host) {
        if (host.isOpen())
            host.confirmAndInsert();
    });
}

void PanelHosting::pasteCandidateWithHighlight(int index)
{
    if (index < 0 || index >= controller_.state().items.size())
        return;
    // The text is fixed at the click, so unlike selectCandidateWithHighlight() a later change of
    // selection or rows does not alter what is pasted. A row without text leaves the panel open
    // and the selection as it was.
    const std::optional<QString> text = CandidatePaste::text(controller_.state().items.at(index));
    if (!text || text->isEmpty())
        return;
    controller_.selectCandidate(index);
    // A queue entry pasted by a click stays in the queue.
    later(highlightDelay, [text = *text](PanelHosting& host) {
        if (!host.isOpen())
            return;
        const std::optional<platform::RunningApp> target = host.previousActiveApp_;
        host.cancelCandidateMode();
        host.pasteService_.insert(text, target);
    });
}

void PanelHosting::pasteAll()
{
    pasteWholeQueue(QLatin1Char('\n'));
}

void PanelHosting::pasteAllHorizontal()
{
    pasteWholeQueue(QLatin1Char('\t'));
}

void PanelHosting::pasteWholeQueue(QChar separator)
{
    // With the panel closed or the queue empty, nothing is pasted and nothing is cleared.
    if (!isOpen() || history_.items().isEmpty())
        return;
    // The text is built before the queue can be cleared below, and the target is copied before the
    // panel closes.
    const QString text = CandidatePaste::wholeQueue(history_.items(), separator);
    const std::optional<platform::RunningApp> target = previousActiveApp_;
    cancelCandidateMode();
    pasteService_.insert(text, target);
    if (AppSettings::deletePastedQueueItems())
        history_.clear();
}

// What the window asks for.

void PanelHosting::showSnippetEditor(const QString& prefilledText)
{
    // After the panel's own closing step, so the editor is the window that ends up with the keyboard.
    later(std::chrono::milliseconds(0), [prefilledText](PanelHosting& host) {
        // An unset service is skipped; calling an empty std::function would throw.
        if (host.services_.showSnippetEditor)
            host.services_.showSnippetEditor(prefilledText);
    });
}

void PanelHosting::showFeedback(int count)
{
    if (services_.showFeedback)
        services_.showFeedback(count);
}

void PanelHosting::showFeedbackMessage(const QString& message)
{
    if (services_.showFeedbackMessage)
        services_.showFeedbackMessage(message);
}

void PanelHosting::showSmartFeedbackMessage(const QString& message)
{
    if (services_.showSmartFeedbackMessage)
        services_.showSmartFeedbackMessage(message);
}

// Running, matching and labelling a paste-all action all use this one mapping, so the keys shown
// belong to the shortcut that is matched and run.
ShortcutAction PanelHosting::shortcutAction(PasteAll action)
{
    return action == PasteAll::vertical ? ShortcutAction::pasteAllVertical : ShortcutAction::pasteAllInline;
}

void PanelHosting::runPasteAll(PasteAll action)
{
    // The button takes the program's shortcut route instead of calling pasteAll() directly.
    if (services_.handleShortcutAction)
        services_.handleShortcutAction(shortcutAction(action));
}

bool PanelHosting::matchesPasteAll(PasteAll action, const platform::InputEvent& event) const
{
    return shortcuts_.matches(event, shortcutAction(action));
}

QString PanelHosting::pasteAllKeys(PasteAll action) const
{
    // The keys are read from the settings on each call, so a changed shortcut shows up the next
    // time the panel asks.
    return settings_.shortcut(shortcutAction(action)).displayString();
}

bool PanelHosting::hasDesktopAccess() const
{
    return permissions_.hasDesktopAccess();
}

bool PanelHosting::isQueueEmpty() const
{
    return history_.items().isEmpty();
}

void PanelHosting::quit()
{
    if (services_.quit)
        services_.quit();
}
