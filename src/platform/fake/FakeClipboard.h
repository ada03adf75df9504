#pragma once

#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/fake/Recorder.h"

#include <memory>

namespace platform::fake {

// A clipboard held in memory: its text and other formats. Writes by the program are recorded as
// "clipboard set <text>", "clipboard clear" and "clipboard restore <formats>"; a test plays another
// application with `copyFromOtherApplication`.
class FakeClipboard final : public Clipboard {
public:
    FakeClipboard(std::shared_ptr<Recorder> recorder, std::shared_ptr<Clock> clock);

    std::optional<QString> text() override { return contents; }
    std::optional<QString> selectedText() override { return selection; }
    qint64 changeCount() override { return count; }
    void setText(const QString& text) override;
    void clear() override;
    // The text as "text/plain" (UTF-8), then the other formats.
    ClipboardContents snapshot() override;
    void restore(const ClipboardContents& contents) override;

    // Another application puts the text (or, with none, some non-text content) and other formats on the
    // clipboard.
    void copyFromOtherApplication(std::optional<QString> text, QList<std::pair<QString, QByteArray>> formats = {});
    // Another application reads the clipboard's data (the target of a paste, say); recorded as
    // "clipboard read <text>".
    void readByOtherApplication();

    std::optional<QString> contents;
    // The text another application has selected.
    std::optional<QString> selection;
    // The formats besides the text.
    QList<std::pair<QString, QByteArray>> otherFormats;
    qint64 count = 0;

private:
    std::shared_ptr<Recorder> recorder_;
    std::shared_ptr<Clock> clock_;
};

} // namespace platform::fake
