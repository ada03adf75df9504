#pragma once

#include "hud/FeedbackStyle.h"
#include "snip/SnipCaptureError.h"
#include "snip/SnipDestination.h"
#include "sources/SmartSourceServices.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QScreen>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class HistoryManager;
class HudPresenter;
class PermissionManager;
class QTemporaryDir;
class QThreadPool;

namespace platform {
class RegionCaptureProcess;
}

// Snips: the user draws a region of the screen with the desktop's capture tool, its text is read off
// the main thread and goes into the queue or the Smart Sources. Every snip has a session identifier;
// a new snip or a cancel renews it, and each later stage of an older snip finds it changed and drops
// its work. Main thread only, except for the recognition, which runs on a thread of the manager's own.
class SnipManager : public QObject {
    Q_OBJECT

public:
    // The text of a snip goes into the queue or, through `sources`, into the Smart Sources.
    SnipManager(HistoryManager& history, SmartSourceServices sources, const PermissionManager& permissions);
    ~SnipManager();
    SnipManager(const SnipManager&) = delete;
    SnipManager& operator=(const SnipManager&) = delete;

    // True from the start of a snip until its image is loaded, or its capture fails or is cancelled.
    bool isSnipping() const { return isSnipping_; }
    // The identifier of the current snip.
    QUuid sessionID() const;
    // Whether the text of a snip, current or superseded, is still being read.
    bool isRecognizing() const;
    // The private folder (mode 0700) the capture tool writes into, made on first use; every snip leaves
    // it empty. Empty when it cannot be made.
    QString captureDirectory();

    // The HUD the snip's messages go to; without one nothing is shown (a refused Smart Source still beeps).
    void setHud(HudPresenter* hud);
    // Starts a snip unless one is being captured or the program is not operational.
    void start(SnipDestination destination);
    // Ends the current snip: the capture tool is asked to end and every later stage of the snip is dropped.
    void cancel();
    void cleanup(bool invalidateSession);

Q_SIGNALS:
    // Each time isSnipping changes, so that Escape is watched only while a capture is open.
    void snippingChanged(bool snipping);

private:
    struct Session;
    struct SnipTask;
    struct ToolWait;
    class ToolEndAwaiter;
    // What the capture stage gives: the loaded image, a capture error, or the system's message.
    using CaptureResult = std::variant<QImage, SnipCaptureError, QString>;

    void setSnipping(bool snipping);
    void startSystemInteractiveCapture(QPointer<QScreen> feedbackScreen, SnipDestination destination);
    QCoro::Task<> runSnip(std::shared_ptr<SnipTask> task, QUuid id, QPointer<QScreen> screen,
                          SnipDestination destination);
    QCoro::Task<CaptureResult> captureImageWithSystemSelection(std::shared_ptr<SnipTask> task, QUuid id);
    QCoro::Task<> performOCR(QImage image, std::shared_ptr<SnipTask> task, QUuid id, QPointer<QScreen> screen,
                             SnipDestination destination);
    // Reads, checks and redraws the captured file, then removes it. Runs on a worker.
    static CaptureResult loadCapturedImage(const QString& path);
    static bool imageFileHasContent(const QString& path);
    // Back to idle after a failed or cancelled capture, unless a newer snip has begun.
    void reset(const QUuid& id);
    static std::optional<QPointer<QScreen>> resolveFeedbackScreen();

    // Delivery of the winning text.
    void deliver(const QString& text, SnipDestination destination, QScreen* screen);
    void addToSmartSource(const QString& text, QScreen* screen);
    void addURLPlaceholder(const QUrl& url, QScreen* screen);
    // The number of Smart Sources, once the store's file holds the new one when it is slow to write.
    void showSmartSourceCount(QScreen* screen);
    void showNoTextDetected(QScreen* screen);
    // The HUD's colours for a snip's messages: those of where its text goes.
    static FeedbackStyle feedbackStyle(SnipDestination destination);
    void showNoSmartSource(QScreen* screen);

    HistoryManager& history_;
    SmartSourceServices sources_;
    const PermissionManager& permissions_;
    QPointer<HudPresenter> hud_;
    bool isSnipping_ = false;
    std::shared_ptr<Session> session_;
    std::shared_ptr<SnipTask> activeTask_;
    // The running capture tool; owned by the snip's capture stage.
    platform::RegionCaptureProcess* activeCaptureProcess_ = nullptr;
    std::unique_ptr<QTemporaryDir> captureDirectory_;
    // The snips waiting for their capture tool to end; the manager's end ends their waits.
    std::vector<std::weak_ptr<ToolWait>> toolWaits_;
    // Lets a suspended snip notice that its manager is gone.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
    // The snips' recognitions wait here while their passes run on the recognizer's readers: for seconds at
    // times, so never on Qt's shared pool, which Qt's own work needs. Last, so that its end, which waits for
    // the recognitions (stopped by then), comes first.
    std::unique_ptr<QThreadPool> recognitions_;
};
