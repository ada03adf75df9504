/*
 * Writes log texts as single lines of bounded length, to standard output or to an installed sink.
 * line() escapes and cuts the text before it takes the mutex, which guards the sink and keeps
 * lines of different threads from mixing. The sink runs with that mutex held, so it must not call
 * line() or setSink() itself.
 */
#include "platform/runtime/Log.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace platform {

namespace {
std::mutex& logMutex()
{
    static std::mutex mutex;
    return mutex;
}
Log::Sink& sinkSlot()
{
    static Log::Sink sink;
    return sink;
}

// The text, or its start with how much was left out.
QString cut(const QString& text)
{
    if (text.size() <= Log::maxLineLength)
        return text;
    qsizetype kept = Log::maxLineLength;
    // A cut between the two halves of a surrogate pair would leave a broken character, so the
    // first half goes too: 7999 units are kept instead of 8000.
    if (text.at(kept - 1).isHighSurrogate())
        --kept;
    return text.left(kept) + QStringLiteral("… (%1 more characters)").arg(text.size() - kept);
}
} // namespace

// Every line is one line, whatever the texts it quotes hold.
void Log::line(const QString& text)
{
    // Escaping comes first because it can lengthen the text: 8000 tabs become 16000 characters, of
    // which cut() keeps 8000.
    const QString safe = cut(escaped(text));
    std::lock_guard lock(logMutex());
    if (sinkSlot()) {
        sinkSlot()(safe);
        return;
    }
    const QByteArray bytes = safe.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QString Log::boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString Log::escaped(const QString& value)
{
    // Control characters, and the line and paragraph separators that some viewers break lines at.
    const auto isControl = [](QChar c) {
        const QChar::Category category = c.category();
        return category == QChar::Other_Control || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph;
    };
    if (std::none_of(value.begin(), value.end(), isControl))
        return value;
    QString text;
    text.reserve(value.size());
    for (const QChar c : value) {
        if (!isControl(c))
            text += c;
        else if (c == u'\n')
            text += QStringLiteral("\\n");
        else if (c == u'\r')
            text += QStringLiteral("\\r");
        else if (c == u'\t')
            text += QStringLiteral("\\t");
        else
            text += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    return text;
}

void Log::setSink(Sink sink)
{
    std::lock_guard lock(logMutex());
    // Under the lock, so that the old sink is not replaced while a line is still running through
    // it.
    sinkSlot() = std::move(sink);
}

} // namespace platform
