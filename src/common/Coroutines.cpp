#include "common/Coroutines.h"

#include "common/Cancelled.h"
#include "platform/runtime/Log.h"

#include <exception>

using platform::Log;

namespace {

QCoro::Task<> awaitLogged(QCoro::Task<> task, QString name)
{
    try {
        co_await task;
    } catch (const Cancelled&) {
    } catch (const std::exception& error) {
        Log::line(QStringLiteral("[%1] Ended by an error: %2").arg(name, Log::escaped(QString::fromUtf8(error.what()))));
    } catch (...) {
        Log::line(QStringLiteral("[%1] Ended by an unknown error").arg(name));
    }
}

} // namespace

void startDetached(QCoro::Task<> task, QString name)
{
    // The returned task is dropped on purpose: its frame frees itself once the awaited one has ended.
    awaitLogged(std::move(task), std::move(name));
}
