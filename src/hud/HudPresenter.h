#pragma once

#include "hud/FeedbackStyle.h"
#include "platform/Scheduler.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>

class FeedbackWindow;
class PermissionManager;
class QScreen;

// Puts counts and messages on the HUD: one window, made by the first message that passes the gate and
// kept until close(), updated by each later one and hidden when its time is up. While the program is not
// operational only the two permission messages get through. Callable from any thread; every call returns
// at once and the HUD changes on a later turn of the main loop.
class HudPresenter : public QObject {
    Q_OBJECT

public:
    explicit HudPresenter(const PermissionManager& permissions);

    void showFeedback(int count, std::optional<FeedbackStyle> style = std::nullopt, QScreen* screen = nullptr);
    void showFeedbackMessage(const QString& message, std::optional<FeedbackStyle> style = std::nullopt,
                             QScreen* screen = nullptr);
    // The general form: a count or a message, shown for `duration`, with a button titled `actionTitle`
    // that runs `action` when there is one.
    void showFeedbackUI(std::optional<int> count, std::optional<QString> message, std::optional<FeedbackStyle> style,
                        QScreen* screen, std::chrono::milliseconds duration, std::optional<QString> actionTitle,
                        std::function<void()> action);
    // A message for work under way: it stays until something else is shown or withdrawProgress() takes it
    // away. Gives the identifier to withdraw it with.
    quint64 showProgressMessage(const QString& message, std::optional<FeedbackStyle> style, QScreen* screen);
    // Hides the progress message while the HUD still shows it; whatever was shown after it stays.
    void withdrawProgress(quint64 id);
    // Cancels the pending hide and hides the window at once; the next message shows it again.
    void hide();
    // Cancels the pending hide and drops the window, so the next message makes a new one.
    void close();

    // The HUD window while there is one.
    FeedbackWindow* window() const;

private:
    // Shows the content; hidden after `duration`, or kept without one. `progress` marks a progress message.
    void present(std::optional<int> count, std::optional<QString> message, std::optional<FeedbackStyle> style,
                 QScreen* screen, std::optional<std::chrono::milliseconds> duration,
                 std::optional<QString> actionTitle, std::function<void()> action,
                 std::optional<quint64> progress);
    static FeedbackStyle feedbackStyle(const std::optional<QString>& message, std::optional<int> count);

    const PermissionManager& permissions_;
    QPointer<FeedbackWindow> feedbackWindow;
    std::optional<platform::Scheduler::TaskId> feedbackCloseWorkItem;
    // The progress message the HUD shows now, if it shows one (main thread).
    std::optional<quint64> shownProgress_;
    std::atomic<quint64> lastProgress_ = 0;
};
