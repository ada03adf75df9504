#pragma once

#include "platform/keys/ClipboardKeys.h"
#include "platform/Keyboard.h"
#include "platform/RunningApp.h"

#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

class PermissionManager;

// The one place where simulated key events are made and posted, and where the clipboard is watched for
// the text a simulated copy produces. Key events with a target application go to it once it has the
// input focus; without one they go to whatever has the focus. The keys are sent on timers: every call
// returns at once, and `done` hears when the last event was sent (false: nothing was sent). Main thread
// only.
class PasteManager {
public:
    using Target = std::optional<platform::RunningApp>;
    using Done = platform::Keyboard::Done;

    // The clipboard watch stops while the program is not operational.
    explicit PasteManager(const PermissionManager& permissions);

    // Paste, copy and cut with the keys the target (without one, the front application) takes for them
    // where its keyboard focus is: Ctrl+V, Ctrl+C and Ctrl+X, or a terminal's Ctrl+Shift+V (and no cut). An application without such
    // a key is sent nothing. A terminal's copy sends no key: its selection, the PRIMARY selection, is put
    // on the clipboard as its own copy would. After a paste key, writes to the clipboard made through
    // Clipboard::afterPendingRead wait until the target has read it (at most a second).
    void simulatePaste(const Target& target = std::nullopt, Done done = {});
    void simulateCopy(const Target& target = std::nullopt, Done done = {});
    void simulateCut(const Target& target = std::nullopt, Done done = {});
    // The key pressed and released with Ctrl held: four events 10 ms apart.
    void simulateCtrlKey(Qt::Key key, const Target& target, Done done = {});
    // The key pressed and released without modifiers: two events 10 ms apart.
    void simulateKeyPress(Qt::Key key, const Target& target, Done done = {});

    // One look at the clipboard, and further looks every 50 ms until new text arrives or `maxAttempts`
    // further looks found none. New text is text that is not empty and comes with a changed change
    // count, or follows no earlier text, or differs from the earlier text. The watch fails at once when
    // the program is not operational or is terminating.
    void checkClipboard(qint64 preCount, std::optional<QString> preString, int attempts, int maxAttempts,
                         std::function<void(const QString&)> onDetected, std::function<void()> onFailure = {});

private:
    using KeyChoice = std::optional<QKeyCombination> platform::ClipboardKeys::*;
    // The target, else the front application.
    static Target receiverOf(const Target& target);
    static platform::ClipboardKeys keysOf(const Target& receiver);
    void sendClipboardKey(KeyChoice choice, const QString& name, const Target& target, Done done);
    static void copySelectedText(Done done);
    void press(QKeyCombination keys, const Target& target, Done done);

    const PermissionManager& permissions_;
};
