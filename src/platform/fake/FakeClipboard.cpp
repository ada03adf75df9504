#include "platform/fake/FakeClipboard.h"

#include <QStringList>

namespace platform::fake {

FakeClipboard::FakeClipboard(std::shared_ptr<Recorder> recorder, std::shared_ptr<Clock> clock)
    : recorder_(std::move(recorder))
    , clock_(std::move(clock))
{
}

namespace {
const QString plainText = QStringLiteral("text/plain");
} // namespace

void FakeClipboard::setText(const QString& text)
{
    recorder_->record(clock_->monotonic(), QStringLiteral("clipboard set ") + text);
    contents = text;
    otherFormats.clear();
    ++count;
}

void FakeClipboard::clear()
{
    recorder_->record(clock_->monotonic(), QStringLiteral("clipboard clear"));
    contents.reset();
    otherFormats.clear();
    ++count;
}

ClipboardContents FakeClipboard::snapshot()
{
    ClipboardContents saved;
    if (contents)
        saved.formats.append({plainText, contents->toUtf8()});
    saved.formats += otherFormats;
    return saved;
}

void FakeClipboard::restore(const ClipboardContents& saved)
{
    if (saved.isEmpty()) {
        clear();
        return;
    }
    QStringList types;
    contents.reset();
    otherFormats.clear();
    for (const auto& [format, bytes] : saved.formats) {
        types.append(format);
        if (format == plainText)
            contents = QString::fromUtf8(bytes);
        else
            otherFormats.append({format, bytes});
    }
    recorder_->record(clock_->monotonic(), QStringLiteral("clipboard restore ") + types.join(QStringLiteral(", ")));
    ++count;
}

void FakeClipboard::copyFromOtherApplication(std::optional<QString> text, QList<std::pair<QString, QByteArray>> formats)
{
    contents = std::move(text);
    otherFormats = std::move(formats);
    ++count;
}

void FakeClipboard::readByOtherApplication()
{
    recorder_->record(clock_->monotonic(), QStringLiteral("clipboard read ") + contents.value_or(QString()));
    noteRead();
}

} // namespace platform::fake
