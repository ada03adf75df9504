/*
 * Writes log lines to an installed sink, or to stdout while there is none; one mutex guards both
 * the sink and the output.
 */
#include "platform/Log.h"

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
} // namespace

void Log::line(const QString& text)
{
    std::lock_guard lock(logMutex());
    // The sink runs with the mutex held, so it must not call line() or setSink() itself.
    if (sinkSlot()) {
        sinkSlot()(text);
        return;
    }
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QString Log::boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

void Log::setSink(Sink sink)
{
    std::lock_guard lock(logMutex());
    sinkSlot() = std::move(sink);
}

} // namespace platform
