#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <chrono>
#include <functional>
#include <optional>

namespace platform {

// Everything the clipboard held at one moment: each format (a MIME type) with its data, in the order its
// owner offered them. Empty for an empty clipboard.
struct ClipboardContents {
    QList<std::pair<QString, QByteArray>> formats;

    bool isEmpty() const { return formats.isEmpty(); }
    bool operator==(const ClipboardContents&) const = default;
};

// The general clipboard (the desktop's CLIPBOARD selection): plain text, and whole contents to save and
// give back.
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
    // The text selected last in any application (the PRIMARY selection on X11), or none.
    virtual std::optional<QString> selectedText() = 0;
    // A counter that rises with every change of the clipboard, made by this program or another one.
    virtual qint64 changeCount() = 0;
    // Replaces the whole content of the clipboard by the text, at once.
    virtual void setText(const QString& text) = 0;
    // Empties the clipboard, at once.
    virtual void clear() = 0;
    // Everything the clipboard holds now, in every format its owner offers (an image, a file list, rich
    // text and its plain text). Reading the program's own data this way is no read by another application.
    virtual ClipboardContents snapshot() = 0;
    // Puts saved contents back as the program's own data, at once; empty contents clear the clipboard.
    virtual void restore(const ClipboardContents& contents) = 0;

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

// The installed platform's clipboard (see Platform.h).
Clipboard& clipboard();

} // namespace platform
