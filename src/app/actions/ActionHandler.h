#pragma once

#include "app/actions/ActionHandlerHost.h"
#include "shortcuts/ShortcutAction.h"
#include "platform/RunningApp.h"
#include "platform/Screens.h"
#include "sources/SmartSource.h"
#include "sources/SmartSourceServices.h"

#include <QPointer>
#include <QScreen>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <optional>

class HistoryManager;
class PasteManager;
class PermissionManager;
class SnipManager;

// The one dispatcher of the shortcut actions: the hot keys, the status menu and the paste panel hand
// every action to handleShortcutAction(). It gates the actions on the permission flags, renews the token
// that tells a capture's delayed steps they were overtaken, and runs the captures: copy and cut into the
// queue, and the Smart Source capture of the selection. The panel and the HUD are its host's. Main thread
// only.
class ActionHandler {
public:
    struct Collaborators {
        // The gate of every action.
        const PermissionManager& permissions;
        // The simulated copy and cut, and the watch of the clipboard for their text.
        PasteManager& pasteManager;
        HistoryManager& history;
        SnipManager& snips;
        SmartSourceServices sources;
    };

    explicit ActionHandler(Collaborators collaborators);

    // Renewed by every action that passes the gate; a delayed capture step that carries an older copy
    // does nothing.
    QUuid currentSessionToken = QUuid::createUuid();

    // The host the actions act through; none (the default) refuses every action. A new host also renews
    // the token, so no capture of the earlier host goes on.
    void setHost(ActionHandlerHost* host);
    ActionHandlerHost* host() const { return host_; }

    void handleShortcutAction(ShortcutAction action);

private:
    // What a capture carries from one delayed step to the next.
    struct Capture {
        QUuid token;
        std::optional<platform::RunningApp> frontApp;
        ActionHandlerHost* host = nullptr;
        // Where the capture's feedback is shown; null lets the HUD choose.
        QPointer<QScreen> screen;
        std::optional<qint64> earlierChangeCount;
        std::optional<QString> earlierText;
        // The Smart Source capture's marker, put on the clipboard before the copy.
        QString marker;
        bool panelWasOpen = false;
    };
    enum class TextCaptureKind { copy, cut };

    void copyToQueue();
    void cutToQueue();
    void captureSmartSource();
    void clearQueue();
    std::optional<platform::ScreenInfo> targetScreen(const std::optional<platform::RunningApp>& app) const;

    // Text capture into the queue.
    void startTextCapture(TextCaptureKind kind);
    void sendTextCopy(const Capture& capture, TextCaptureKind kind);
    void onTextCopied(const Capture& capture, TextCaptureKind kind, const QString& text);
    void sendCut(const Capture& capture);
    void onTextCaptureFailed(const Capture& capture, TextCaptureKind kind);

    // Smart Source capture.
    void sendSmartCopy(const Capture& capture);
    void onSmartTextCopied(const Capture& capture, const QString& text);
    void onSmartCaptureFailed(const Capture& capture);
    void addTextSource(const Capture& capture, const QString& normalized);
    void addURLSource(const Capture& capture, const QUrl& url);
    // The number of Smart Sources, once the store's file holds the new one when it is slow to write.
    void showSmartSourceCount(const Capture& capture);
    void refuseSmartCapture(const Capture& capture);
    static void restoreClipboard(const Capture& capture);
    static void restoreClipboardIfMarkerLeft(const Capture& capture);

    // Common to the captures.
    // Takes the front application and its feedback screen and closes an open paste panel.
    Capture beginCapture() const;
    static std::chrono::milliseconds startDelay(const Capture& capture);
    bool isCurrent(const Capture& capture) const;
    static void writeBackEarlierText(const Capture& capture);

    const PermissionManager& permissions_;
    PasteManager& pasteManager_;
    HistoryManager& history_;
    SnipManager& snips_;
    SmartSourceServices sources_;
    ActionHandlerHost* host_ = nullptr;
};
