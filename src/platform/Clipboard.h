#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <chrono>
#include <functional>
#include <optional>

namespace platform {

// The general clipboard (the desktop's CLIPBOARD selection), plain text only.
//
// On X11 an application reads the clipboard when it handles its paste key, not when the key is sent; a
// text written over the clipboard before then is what it pastes. So the text a paste put there is kept
// until the target has read it: after the paste key, writes made through `afterPendingRead` wait until
// another application read the clipboard's data, or for at most `readTimeout`.
class Clipboard {
public:
    static constexpr std::chrono::milliseconds readTimeout{1000};

    virtual ~Clipboard() = default;
    // The plain text on the clipboard, or none when it holds no text.
    virtual std::optional<QString> text() = 0;
    // A counter that rises with every change of the clipboard, made by this program or another one.
    virtual qint64 changeCount() = 0;
    // Replaces the whole content of the clipboard by the text, at once.
    virtual void setText(const QString& text) = 0;
    // Empties the clipboard, at once.
    virtual void clear() = 0;

    // How many times other applications have read the data of this program's writes.
    qint64 readCount() const { return readCount_; }
    // A paste key went out: the target reads the clipboard unless it did already, that is unless
    // readCount() is past `readsBeforeThePasteKey`. Until it does, or readTimeout passed, writes through
    // afterPendingRead wait.
    void awaitRead(qint64 readsBeforeThePasteKey);
    // Runs `write` (on the main thread) once no paste's text waits to be read: at once when none does,
    // else after the read or the time-out. Writes asked for while one waits run in the order asked.
    void afterPendingRead(std::function<void()> write);

protected:
    // Implementations call this when another application reads data the program wrote.
    void noteRead();

private:
    void release();

    qint64 readCount_ = 0;
    std::optional<qint64> awaitedBeyond_;
    std::optional<quint64> timeout_;
    QList<std::function<void()>> waitingWrites_;
};

} // namespace platform
