#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace platform {

// The general clipboard (the desktop's CLIPBOARD selection), plain text only.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // The plain text on the clipboard, or none when it holds no text.
    virtual std::optional<QString> text() = 0;
    // A counter that rises with every change of the clipboard, made by this program or another one.
    virtual qint64 changeCount() = 0;
    // Replaces the whole content of the clipboard by the text.
    virtual void setText(const QString& text) = 0;
    // Empties the clipboard.
    virtual void clear() = 0;
};

} // namespace platform
