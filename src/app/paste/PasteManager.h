#pragma once

#include "platform/RunningApp.h"

#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

// The one place where simulated key events are made and posted, and where the clipboard is watched for
// the text a simulated copy produces. Key events with a target application go to it once it has the
// input focus; without one they go to whatever has the focus. Main thread only.
class PasteManager {
public:
    using Target = std::optional<platform::RunningApp>;

    static PasteManager& shared();

    // Ctrl+V, Ctrl+C and Ctrl+X (the command modifier is Ctrl on Linux).
    void simulateCmdV(const Target& target = std::nullopt);
    void simulateCmdC(const Target& target = std::nullopt);
    void simulateCmdX(const Target& target = std::nullopt);
    // The key pressed and released with the command modifier held: four events 10 ms apart (the caller
    // is blocked for the pauses).
    void simulateCmdKey(quint16 keyCode, const Target& target);
    // The key pressed and released without modifiers: two events 10 ms apart.
    void simulateKeyPress(quint16 keyCode, const Target& target);

    // One look at the clipboard, and further looks every 50 ms until new text arrives or `maxAttempts`
    // further looks found none. New text is text that is not empty and comes with a changed change
    // count, or follows no earlier text, or differs from the earlier text. The watch fails at once when
    // the program is not operational or is terminating.
    void checkPasteboard(qint64 preCount, std::optional<QString> preString, int attempts, int maxAttempts,
                         std::function<void(const QString&)> onDetected, std::function<void()> onFailure = {});

private:
    void press(quint16 keyCode, quint32 modifierFlags, const Target& target);
};
