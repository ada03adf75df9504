/*
 * Records key events along with the application focused at that moment, and tracks in one list
 * which posted keys are still down. That list decides which modifiers a held press has to send
 * again.
 */
#include "platform/fake/FakeKeyboard.h"

#include "platform/fake/KeyNames.h"

namespace platform::fake {

FakeKeyboard::FakeKeyboard(std::shared_ptr<Recorder> recorder, std::shared_ptr<Clock> clock,
                           std::shared_ptr<FakeWindows> windows)
    : recorder_(std::move(recorder))
    , clock_(std::move(clock))
    , windows_(std::move(windows))
{
}

void FakeKeyboard::releaseHeldKeys()
{
    for (const Qt::Key key : std::as_const(heldKeys))
        recorder_->record(clock_->monotonic(), QStringLiteral("release held ") + KeyNames::key(key));
    heldKeys.clear();
}

void FakeKeyboard::releaseElsewhere(Qt::Key key)
{
    recorder_->record(clock_->monotonic(), QStringLiteral("released elsewhere ") + KeyNames::key(key));
    // Forgetting the key makes the next postDownHolding press it again.
    down_.removeAll(key);
}

void FakeKeyboard::postDownHolding(Qt::Key key, const QList<Qt::Key>& modifiers)
{
    // With Control down and Control and Shift asked for, only Shift is posted before the key.
    for (const Qt::Key modifier : modifiers) {
        if (!down_.contains(modifier))
            post(modifier, true);
    }
    post(key, true);
}

void FakeKeyboard::post(Qt::Key key, bool down)
{
    // Removing first keeps a repeated press from listing the key twice.
    down_.removeAll(key);
    if (down)
        down_.append(key);
    const QString receiver = windows_->focused ? windows_->focused->wmClass : QStringLiteral("none");
    recorder_->record(clock_->monotonic(), QStringLiteral("key %1 %2 -> %3")
                                               .arg(down ? QStringLiteral("down") : QStringLiteral("up"))
                                               .arg(KeyNames::key(key))
                                               .arg(receiver));
    // Runs last, so whatever the callback records follows the key event.
    if (onPost)
        onPost(key, down);
}

} // namespace platform::fake
