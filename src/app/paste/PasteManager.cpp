/*
 * Sends simulated keys through the platform keyboard and polls the clipboard for the text they
 * produce. The simulate methods all end in press(), which reports a failure only in the log.
 * checkPasteboard() reschedules itself and carries its whole state in its arguments, so several
 * watches can run side by side.
 */
#include "app/paste/PasteManager.h"

#include "app/system/PermissionManager.h"
#include "platform/KeyCodes.h"
#include "platform/Log.h"
#include "platform/Platform.h"

namespace {
constexpr std::chrono::milliseconds pasteboardPollInterval{50};
} // namespace

PasteManager& PasteManager::shared()
{
    static PasteManager instance;
    return instance;
}

void PasteManager::simulateCmdV(const Target& target)
{
    simulateCmdKey(platform::KeyCode::v, target);
}

void PasteManager::simulateCmdC(const Target& target)
{
    simulateCmdKey(platform::KeyCode::c, target);
}

void PasteManager::simulateCmdX(const Target& target)
{
    simulateCmdKey(platform::KeyCode::x, target);
}

void PasteManager::simulateCmdKey(quint16 keyCode, const Target& target)
{
    press(keyCode, platform::ModifierFlag::command, target);
}

void PasteManager::simulateKeyPress(quint16 keyCode, const Target& target)
{
    press(keyCode, 0, target);
}

void PasteManager::press(quint16 keyCode, quint32 modifierFlags, const Target& target)
{
    if (!platform::keyboard().press(keyCode, modifierFlags, target)) {
        // Typing into whatever else has the focus would put the keys in the wrong window.
        platform::Log::line(QStringLiteral("[PasteManager] Keys not sent: ") + target->wmClass
                            + QStringLiteral(" did not take the input focus"));
    }
}

void PasteManager::checkPasteboard(qint64 preCount, std::optional<QString> preString, int attempts, int maxAttempts,
                                   std::function<void(const QString&)> onDetected, std::function<void()> onFailure)
{
    const PermissionManager& permissions = PermissionManager::shared();
    // Tested at every look, so a watch already waiting ends at its next look once the program
    // starts terminating.
    if (!permissions.isOperational || permissions.isTerminating) {
        if (onFailure)
            onFailure();
        return;
    }

    platform::Clipboard& clipboard = platform::clipboard();
    const qint64 count = clipboard.changeCount();
    // A clipboard without text reads as empty and therefore never counts as new.
    const QString text = clipboard.text().value_or(QString());
    // With an earlier count of 7 and text "abc", "abc" at count 8 is new, because the same text
    // was copied again; "abc" at count 7 is not.
    const bool isNew = !text.isEmpty() && (count != preCount || !preString || text != *preString);
    if (isNew) {
        // Called without a check, so onDetected must be set; only onFailure may be empty.
        onDetected(text);
        return;
    }

    // Starting at attempts 0 with maxAttempts 20 gives 21 looks, the last about a second after the
    // first.
    if (attempts < maxAttempts) {
        // The lambda is mutable so that its callbacks can be moved on to the next look, which
        // makes it good for one run only.
        platform::scheduler().after(pasteboardPollInterval,
                                    [this, preCount, preString = std::move(preString), attempts, maxAttempts,
                                     onDetected = std::move(onDetected), onFailure = std::move(onFailure)]() mutable {
                                        checkPasteboard(preCount, std::move(preString), attempts + 1, maxAttempts,
                                                        std::move(onDetected), std::move(onFailure));
                                    });
    } else if (onFailure) {
        onFailure();
    }
}
