#pragma once

#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/fake/Recorder.h"

#include <memory>

namespace platform::fake {

// A clipboard held in memory. Writes by the program are recorded as "clipboard set <text>" and
// "clipboard clear"; a test plays another application with `copyFromOtherApplication`.
class FakeClipboard final : public Clipboard {
public:
    FakeClipboard(std::shared_ptr<Recorder> recorder, std::shared_ptr<Clock> clock);

    std::optional<QString> text() override { return contents; }
    qint64 changeCount() override { return count; }
    void setText(const QString& text) override;
    void clear() override;

    // Another application puts the text (or, with none, some non-text content) on the clipboard.
    void copyFromOtherApplication(std::optional<QString> text);
    // Another application reads the clipboard's data (the target of a paste, say); recorded as
    // "clipboard read <text>".
    void readByOtherApplication();

    std::optional<QString> contents;
    qint64 count = 0;

private:
    std::shared_ptr<Recorder> recorder_;
    std::shared_ptr<Clock> clock_;
};

} // namespace platform::fake
