#pragma once

#include "platform/RunningApp.h"

#include <QKeyCombination>
#include <QList>
#include <QtGlobal>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace platform {

// Simulated key presses. A press sends the modifier keys down (Ctrl, Alt, Shift, Super, as
// far as they are asked for), the key down and up, and the modifiers up in reverse order, 10 ms apart.
// Keys the user still holds (the modifiers of the hot key that started the work, above all) are released
// first, so they do not join the combination. Every program that sends keys this way shares one keyboard with
// us, so its release of a modifier (a remote desktop passing on the user's keys, a script) releases ours
// too: the key goes down together with a fresh press of its modifiers, which restores one released meanwhile.
//
// X has no way to post keys to one process: with a target, its window is activated unless it already has
// the input focus, and the keys are sent only once the focus is there (looked at every 10 ms for up to
// half a second). When the focus never arrives nothing is sent.
//
// Every wait runs on the scheduler's timers: the caller returns at once and the event loop keeps running
// between the events. Presses asked for while one is under way follow it, so their events never mix.
class Keyboard {
public:
    static constexpr std::chrono::milliseconds eventSpacing{10};
    static constexpr std::chrono::milliseconds focusTimeout{500};
    static constexpr std::chrono::milliseconds focusPollInterval{10};

    // Called on the main thread once the last event was sent; false when nothing was sent.
    using Done = std::function<void(bool sent)>;

    virtual ~Keyboard() = default;

    // Presses and releases the key with its modifiers held (Ctrl, Alt, Shift, and Meta for Super); without
    // a target the keys go to whatever has the input focus. The modifier keys pressed are the left-hand ones;
    // a keypad key (Qt::KeypadModifier) is pressed as its twin of the main block.
    void press(QKeyCombination keys, const std::optional<RunningApp>& target, Done done = {});

    // Ends the press under way at once, for the program's shut-down: the keys it holds down are released
    // (a key left down would join the user's next keys), and the presses waiting after it are dropped.
    void abandon();

protected:
    // False where no keys can be sent at all (no X11 session); press() then sends nothing.
    virtual bool isAvailable() const { return true; }
    // Releases every key that is still held down.
    virtual void releaseHeldKeys() = 0;
    // Posts one key event to the window with the input focus; a key without a mapping is skipped.
    virtual void post(Qt::Key key, bool down) = 0;
    // Posts the key's down event with the modifiers held: any of them that is up again (released by another
    // program) goes down first, in one go with the key, so nothing can come between.
    virtual void postDownHolding(Qt::Key key, const QList<Qt::Key>& modifiers) = 0;

private:
    struct Sequence {
        QKeyCombination keys;
        std::optional<RunningApp> target;
        Done done;
        // The modifier keys in the order they go down; the key's own down event follows them.
        QList<Qt::Key> modifiers;
        QList<std::pair<Qt::Key, bool>> events;
    };
    using SequencePtr = std::shared_ptr<Sequence>;

    void startNext();
    void awaitFocus(const SequencePtr& sequence, std::chrono::milliseconds deadline);
    void send(const SequencePtr& sequence);
    void postFrom(const SequencePtr& sequence, qsizetype index);
    void finish(const SequencePtr& sequence, bool sent);

    QList<SequencePtr> waiting_;
    bool busy_ = false;
    // The sequence whose events are being sent, how many of them went out, and the timer of the next
    // event or focus look.
    SequencePtr sending_;
    qsizetype sent_ = 0;
    std::optional<quint64> nextTimer_;
};

// The installed platform's keyboard (see Platform.h).
Keyboard& keyboard();

} // namespace platform
