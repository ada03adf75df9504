/*
 * Keeps the clipboard's text in memory and raises a change count whenever the content is replaced,
 * by the program or by another application.
 */
#include "platform/fake/FakeClipboard.h"

namespace platform::fake {

FakeClipboard::FakeClipboard(std::shared_ptr<Recorder> recorder, std::shared_ptr<Clock> clock)
    : recorder_(std::move(recorder))
    , clock_(std::move(clock))
{
}

void FakeClipboard::setText(const QString& text)
{
    recorder_->record(clock_->monotonic(), QStringLiteral("clipboard set ") + text);
    contents = text;
    ++count;
}

void FakeClipboard::clear()
{
    recorder_->record(clock_->monotonic(), QStringLiteral("clipboard clear"));
    contents.reset();
    ++count;
}

void FakeClipboard::copyFromOtherApplication(std::optional<QString> text)
{
    // Not recorded, since the program did not write it; only the raised count shows the change.
    contents = std::move(text);
    ++count;
}

void FakeClipboard::readByOtherApplication()
{
    recorder_->record(clock_->monotonic(), QStringLiteral("clipboard read ") + contents.value_or(QString()));
    noteRead();
}

} // namespace platform::fake
