/*
 * Turns paste, copy and cut requests into key presses, and polls the clipboard for newly copied
 * text. Paste, cut and ordinary copies go through sendClipboardKey, which picks the receiver's key
 * and hands it to press; a terminal's copy bypasses the keyboard and writes the selected text
 * itself. Outcomes come back through the optional Done callback. checkClipboard works on its own:
 * its caller supplies the change count and text from before the copy, and it compares later looks
 * with them.
 */
#include "paste/PasteManager.h"

#include "system/PermissionManager.h"
#include "platform/apps/TerminalRule.h"
#include "platform/runtime/Log.h"
#include "platform/Clipboard.h"
#include "platform/Keyboard.h"
#include "platform/Scheduler.h"
#include "platform/Windows.h"

namespace {
constexpr std::chrono::milliseconds clipboardPollInterval{50};
} // namespace

PasteManager::PasteManager(const PermissionManager& permissions)
    : permissions_(permissions)
{
}

void PasteManager::simulatePaste(const Target& target, Done done)
{
    // The target reads the clipboard while it handles the key: later writes wait for that read.
    const qint64 readsBefore = platform::clipboard().readCount();
    sendClipboardKey(&platform::ClipboardKeys::paste, QStringLiteral("paste"), target,
                     [readsBefore, done = std::move(done)](bool sent) {
                         // The count dates from before the key press, so a target that has already
                         // read is noticed: with 7 before and 8 now, awaitRead returns without
                         // starting a wait.
                         if (sent)
                             platform::clipboard().awaitRead(readsBefore);
                         // Runs after awaitRead, so a write that the callback passes to
                         // afterPendingRead is already held back.
                         if (done)
                             done(sent);
                     });
}

void PasteManager::simulateCopy(const Target& target, Done done)
{
    // The target only decides the branch: the PRIMARY selection is desktop-wide, so the text
    // copied is the one selected last in any application.
    if (keysOf(receiverOf(target)).copiesPrimarySelection)
        copySelectedText(std::move(done));
    else
        sendClipboardKey(&platform::ClipboardKeys::copy, QStringLiteral("copy"), target, std::move(done));
}

void PasteManager::simulateCut(const Target& target, Done done)
{
    sendClipboardKey(&platform::ClipboardKeys::cut, QStringLiteral("cut"), target, std::move(done));
}

void PasteManager::simulateCtrlKey(Qt::Key key, const Target& target, Done done)
{
    press(Qt::CTRL | key, target, std::move(done));
}

void PasteManager::simulateKeyPress(Qt::Key key, const Target& target, Done done)
{
    press(QKeyCombination(key), target, std::move(done));
}

PasteManager::Target PasteManager::receiverOf(const Target& target)
{
    return target ? target : platform::windows().frontApplication();
}

platform::ClipboardKeys PasteManager::keysOf(const Target& receiver)
{
    return platform::ClipboardKeys::of(receiver ? platform::TerminalRule::kindOf(*receiver) : platform::TerminalKind::none);
}

void PasteManager::sendClipboardKey(KeyChoice choice, const QString& name, const Target& target, Done done)
{
    const Target receiver = receiverOf(target);
    // The choice is a pointer to member that picks the copy, cut or paste entry of the receiver's
    // key set; an empty entry means it takes no such key.
    const std::optional<QKeyCombination> combination = keysOf(receiver).*choice;
    if (!combination) {
        const QString wmClass = receiver ? receiver->wmClass : QString();
        platform::Log::line(QStringLiteral("[PasteManager] Keys not sent: ") + wmClass + QStringLiteral(" takes no ")
                            + name + QStringLiteral(" key"));
        // On this path the callback runs synchronously, before the simulate call has returned.
        if (done)
            done(false);
        return;
    }
    // The caller's target goes on, not the resolved receiver: without a target the keys are meant
    // for whatever has the focus, and the front application only served to choose them.
    press(*combination, target, std::move(done));
}

// What a terminal's copy key would put on the clipboard is its selection, which X11 keeps as the PRIMARY
// selection; Ctrl+C would interrupt the program running in it.
void PasteManager::copySelectedText(Done done)
{
    platform::Clipboard& clipboard = platform::clipboard();
    const std::optional<QString> selected = clipboard.selectedText();
    // An empty selection counts as none, so the clipboard keeps its content instead of being
    // replaced by an empty string.
    const bool copied = selected && !selected->isEmpty();
    if (copied)
        clipboard.setText(*selected);
    else
        platform::Log::line(QStringLiteral("[PasteManager] Nothing copied: no text is selected"));
    if (done)
        done(copied);
}

void PasteManager::press(QKeyCombination keys, const Target& target, Done done)
{
    // The target is captured by copy, because the callback can run after the caller's reference
    // has gone.
    platform::keyboard().press(keys, target, [target, done = std::move(done)](bool sent) {
        if (!sent && target) {
            // Typing into whatever else has the focus would put the keys in the wrong window.
            platform::Log::line(QStringLiteral("[PasteManager] Keys not sent: ") + target->wmClass
                                + QStringLiteral(" did not take the input focus"));
        }
        if (done)
            done(sent);
    });
}

void PasteManager::checkClipboard(qint64 preCount, std::optional<QString> preString, int attempts, int maxAttempts,
                                   std::function<void(const QString&)> onDetected, std::function<void()> onFailure)
{
    // Tested on every look, so a watch already under way ends at its next look once the state
    // changes.
    if (!permissions_.isOperational() || permissions_.isTerminating()) {
        if (onFailure)
            onFailure();
        return;
    }

    platform::Clipboard& clipboard = platform::clipboard();
    const qint64 count = clipboard.changeCount();
    const QString text = clipboard.text().value_or(QString());
    // With preCount 5 and preString "abc", finding "abc" at count 6 is new (the same text copied
    // again), while "abc" at count 5 is not.
    const bool isNew = !text.isEmpty() && (count != preCount || !preString || text != *preString);
    if (isNew) {
        // onDetected must hold a function: it is called unchecked, unlike the optional onFailure.
        onDetected(text);
        return;
    }

    // Starting from attempts 0 with maxAttempts 3, the looks come at about 0, 50, 100 and 150 ms,
    // and the fourth one reports failure.
    if (attempts < maxAttempts) {
        // The lambda is mutable so that the string and callbacks can be moved on to the next look;
        // the manager must still exist when it runs.
        platform::scheduler().after(clipboardPollInterval,
                                    [this, preCount, preString = std::move(preString), attempts, maxAttempts,
                                     onDetected = std::move(onDetected), onFailure = std::move(onFailure)]() mutable {
                                        checkClipboard(preCount, std::move(preString), attempts + 1, maxAttempts,
                                                        std::move(onDetected), std::move(onFailure));
                                    });
    } else if (onFailure) {
        onFailure();
    }
}
