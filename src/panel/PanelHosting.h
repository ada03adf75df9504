#pragma once

#include "shortcuts/ShortcutAction.h"
#include "panel/window/CandidateHostWindowSnapshot.h"
#include "panel/PastePanelControl.h"
#include "panel/session/CandidatePanelHost.h"
#include "platform/MouseMonitor.h"
#include "platform/RunningApp.h"
#include "platform/Scheduler.h"
#include "platform/Screens.h"
#include "smartfill/model/SmartFillMode.h"

#include <QRect>
#include <functional>
#include <memory>
#include <optional>

class AppSettings;
class CandidateSessionController;
class CandidateWindow;
class HistoryManager;
class PasteService;
class PermissionManager;
class ShortcutManager;
class SmartSourceManager;
class SnippetManager;
struct SmartSource;

// The paste panel's host. It opens the panel at the mouse over the application in front, remembers that
// application, follows its window while the panel is open (moving with it, closing when it goes away),
// closes the panel on a click into that window, and turns the panel's choices into pastes into it.
// Main thread only; delayed steps do nothing once the host is gone.
class PanelHosting final : public CandidatePanelHost, public PastePanelControl {
public:
    // The parts the host works with.
    struct Collaborators {
        CandidateSessionController& controller;
        CandidateWindow& window;
        HistoryManager& history;
        SnippetManager& snippets;
        SmartSourceManager& sources;
        PasteService& pasteService;
        // The paste-all shortcuts: whether a key is one, and the keys the panel shows for them.
        const ShortcutManager& shortcuts;
        const AppSettings& settings;
        // Whether the host window may be read and keys sent.
        const PermissionManager& permissions;
    };

    // What the host asks of the program around it.
    struct Services {
        std::function<void(int)> showFeedback;
        std::function<void(const QString&)> showFeedbackMessage;
        std::function<void(const QString&)> showSmartFeedbackMessage;
        std::function<void(const QString&)> showSnippetEditor;
        std::function<void(ShortcutAction)> handleShortcutAction;
        std::function<void()> quit;
    };

    // The host window check while the panel is open, and the pause before a highlighted row is pasted.
    static constexpr std::chrono::milliseconds hostWindowCheckInterval{200};
    static constexpr std::chrono::milliseconds highlightDelay{100};

    // `previousActiveApp` is the program's record of the application the panel last opened over; the
    // status menu pastes into it too.
    PanelHosting(Collaborators collaborators, std::optional<platform::RunningApp>& previousActiveApp,
                 Services services);
    ~PanelHosting() override;

    // Open Paste Panel: opens the panel at the mouse, or moves the selection down when it is open.
    void openPastePanel() override;
    // The whole queue, oldest first, one entry per line or one per cell.
    void pasteAll() override;
    void pasteAllHorizontal() override;
    bool isOpen() const override;
    bool followsHostWindow() const { return hostWindowSnapshot_.has_value(); }
    bool isWatchingMouse() const;

    // CandidatePanelHost; its cancelCandidateMode() is PastePanelControl's too.
    CandidateSessionController& controller() override { return controller_; }
    std::optional<platform::RunningApp> previousActiveApp() const override { return previousActiveApp_; }
    void cancelCandidateMode() override;
    void confirmAndInsert() override;
    void selectCandidateWithHighlight(int index) override;
    void pasteCandidateWithHighlight(int index) override;
    void showSnippetEditor(const QString& prefilledText) override;
    void showFeedback(int count) override;
    void showFeedbackMessage(const QString& message) override;
    void showSmartFeedbackMessage(const QString& message) override;
    void presentSmartPreview(SmartFillMode mode, const SmartSource& source,
                             const std::optional<platform::RunningApp>& targetApp) override;
    void runPasteAll(PasteAll action) override;
    bool matchesPasteAll(PasteAll action, const platform::InputEvent& event) const override;
    QString pasteAllKeys(PasteAll action) const override;
    bool hasDesktopAccess() const override;
    bool isQueueEmpty() const override;
    void quit() override;

private:
    static ShortcutAction shortcutAction(PasteAll action);
    void attachPanel(const std::optional<platform::RunningApp>& target);
    void pasteWholeQueue(QChar separator);
    void startGlobalMouseMonitor();
    void stopGlobalMouseMonitor();
    void handleMousePress(const platform::MousePress& press);
    void startHostWindowMonitor(const std::optional<CandidateHostWindowSnapshot>& snapshot);
    void stopHostWindowMonitor();
    void validateCandidateHostWindow(const CandidateHostWindowSnapshot& snapshot);
    std::optional<platform::ScreenInfo> resolvePanelTargetScreen(
        const std::optional<CandidateHostWindowSnapshot>& snapshot) const;
    // Runs `step` on the main queue after `delay`, unless this host is gone by then.
    void later(std::chrono::milliseconds delay, std::function<void(PanelHosting&)> step);

    CandidateSessionController& controller_;
    CandidateWindow& window_;
    HistoryManager& history_;
    SnippetManager& snippets_;
    SmartSourceManager& sources_;
    PasteService& pasteService_;
    const ShortcutManager& shortcuts_;
    const AppSettings& settings_;
    const PermissionManager& permissions_;
    std::optional<platform::RunningApp>& previousActiveApp_;
    Services services_;
    std::optional<CandidateHostWindowSnapshot> hostWindowSnapshot_;
    std::optional<QRect> lastHostWindowFrame_;
    std::optional<platform::Scheduler::TaskId> hostWindowMonitorTimer_;
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};
