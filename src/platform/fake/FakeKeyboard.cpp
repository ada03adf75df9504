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
    for (const quint16 key : std::as_const(heldKeys))
        recorder_->record(clock_->monotonic(), QStringLiteral("release held ") + KeyNames::key(key));
    heldKeys.clear();
}

void FakeKeyboard::releaseElsewhere(quint16 keyCode)
{
    recorder_->record(clock_->monotonic(), QStringLiteral("released elsewhere ") + KeyNames::key(keyCode));
    down_.removeAll(keyCode);
}

void FakeKeyboard::postDownHolding(quint16 keyCode, const QList<quint16>& modifiers)
{
    for (const quint16 modifier : modifiers) {
        if (!down_.contains(modifier))
            post(modifier, true);
    }
    post(keyCode, true);
}

void FakeKeyboard::post(quint16 keyCode, bool down)
{
    down_.removeAll(keyCode);
    if (down)
        down_.append(keyCode);
    const QString receiver = windows_->focused ? windows_->focused->wmClass : QStringLiteral("none");
    recorder_->record(clock_->monotonic(), QStringLiteral("key %1 %2 -> %3")
                                               .arg(down ? QStringLiteral("down") : QStringLiteral("up"))
                                               .arg(KeyNames::key(keyCode))
                                               .arg(receiver));
    if (onPost)
        onPost(keyCode, down);
}

} // namespace platform::fake
