#pragma once

#include "app/FeedbackStyle.h"
#include "platform/InputEvent.h"
#include "platform/RunningApp.h"
#include "platform/Scheduler.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class CandidateSessionController;
class CandidateWindow;
class EventTapManager;
class FeedbackWindow;
class HistoryManager;
class PasteManager;
class QScreen;
class QSystemTrayIcon;
class SnippetManager;
class SnippetWindowController;
class SmartFillUXError;

// The one application delegate: creates and owns the long-lived parts of the program, runs the launch
// and shut-down sequences and hosts the HUD, the status menu and the paste panel. Other components reach
// it through AppDelegate::shared().
class AppDelegate : public QObject {
    Q_OBJECT

public:
    AppDelegate();
    ~AppDelegate() override;

    // The delegate of this process, or null before it exists.
    static AppDelegate* shared();

    void applicationDidFinishLaunching();
    void applicationWillTerminate();
    void closeAllWindows();

    // HUD. Callable from any thread; both return at once.
    void showFeedback(int count, std::optional<FeedbackStyle> style = std::nullopt, QScreen* screen = nullptr);
    void showFeedbackMessage(const QString& message, std::optional<FeedbackStyle> style = std::nullopt,
                             QScreen* screen = nullptr);
    void handlePreviewError(std::exception_ptr error);
    void handleFormatError(std::exception_ptr error);

    // Status menu and application menu.
    void setupMenu();
    void setupMainMenu();

    // Paste panel hosting.
    void cancelCandidateMode();
    // The Open Paste Panel action, and the two paste-all actions of the open panel.
    void handleOptionV();
    void pasteAll();
    void pasteAllHorizontal();
    std::optional<platform::InputEvent> handleEvent(const platform::InputEvent& event);

    // Owned parts, in the order they are made.
    QSystemTrayIcon* statusItem = nullptr;
    HistoryManager& historyManager;
    SnippetManager& snippetManager;
    std::unique_ptr<EventTapManager> eventTapManager;
    PasteManager& pasteManager;
    std::unique_ptr<CandidateWindow> candidateWindow;
    std::unique_ptr<SnippetWindowController> snippetWindowController;
    std::unique_ptr<CandidateSessionController> controller;
    std::optional<platform::RunningApp> previousActiveApp;
    // The HUD window, made by the first message that passes the gate and kept until closeAllWindows().
    QPointer<FeedbackWindow> feedbackWindow;
    std::optional<platform::Scheduler::TaskId> feedbackCloseWorkItem;
    std::optional<QRect> lastHostWindowFrame;
    bool hasStartedMainWorkflow = false;

private:
    void startMainAppWorkflow();
    void wireCallbacks();
    // Cancels the pending HUD close and drops the HUD window, so the next message makes a new one.
    void closeFeedbackWindow();
    void showFeedbackUI(std::optional<int> count, std::optional<QString> message, std::optional<FeedbackStyle> style,
                        QScreen* screen, std::chrono::milliseconds duration, std::optional<QString> actionTitle,
                        std::function<void()> action);
    static FeedbackStyle feedbackStyle(const std::optional<QString>& message, std::optional<int> count);
    void showSmartFillUXError(const SmartFillUXError& error);
    // The common part of the preview and format error handlers; `fallback` is the text of other errors.
    void showSmartFillError(std::exception_ptr error, const QString& fallback);
};
