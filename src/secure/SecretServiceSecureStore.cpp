/*
 * Reads, saves and deletes text secrets through the desktop's secret service, with a cache in
 * memory. The public coroutines only hand work to the queue and await it; the cache is touched
 * solely by the methods that run there. A key in cacheLoaded_ has a known answer: the value in
 * cache_, or absence when cache_ has none. A failed lookup records neither, so the next read asks
 * the service again.
 */
#include "secure/SecretServiceSecureStore.h"

#include "platform/runtime/Log.h"
#include "platform/SecretService.h"

#include <QCoro/QCoroFuture>
#include <QStringDecoder>

using platform::Log;
using platform::SecretResult;

namespace {

QString serviceName()
{
    return QString::fromLatin1(SecretServiceSecureStore::service);
}

// The status part of a failure line: the store's error code, then its message.
QString describe(const SecretResult& result)
{
    QString text = QString::number(result.errorCode);
    if (!result.errorMessage.isEmpty())
        text += QStringLiteral(" (") + result.errorMessage + QLatin1Char(')');
    return text;
}

std::optional<QString> decodeUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding happens on the conversion to QString, so hasError() may only be asked afterwards.
    // Being stateless, the decoder also reports a sequence cut off at the end, such as a lone
    // first byte of a two-byte character.
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

SecretServiceSecureStore::SecretServiceSecureStore()
    : queue_(QString::fromLatin1(queueLabel))
{
    Log::line(QStringLiteral("[SecretService] Initialized."));
}

// Each future is made in a statement of its own: see common/Coroutines.h on lambdas inside co_await.
QCoro::Task<std::optional<QString>> SecretServiceSecureStore::read(QString key)
{
    // The lambda owns a copy of the key but reaches the store through this, which must still exist
    // when the work runs.
    QFuture<std::optional<QString>> value = queue_.async([this, key] { return readOnWorker(key); });
    co_return co_await value;
}

QCoro::Task<bool> SecretServiceSecureStore::save(QString value, QString key)
{
    QFuture<bool> stored = queue_.async([this, value, key] { return saveOnWorker(value, key); });
    co_return co_await stored;
}

QCoro::Task<bool> SecretServiceSecureStore::deleteValue(QString key)
{
    QFuture<bool> removed = queue_.async([this, key] { return deleteOnWorker(key); });
    co_return co_await removed;
}

std::optional<QString> SecretServiceSecureStore::readOnWorker(const QString& key)
{
    if (cacheLoaded_.count(key) > 0) {
        const auto it = cache_.find(key);
        return it != cache_.end() ? std::optional(it->second) : std::nullopt;
    }
    return directRead(key);
}

std::optional<QString> SecretServiceSecureStore::directRead(const QString& key)
{
    Log::line(QStringLiteral("[SecretService] ACCESS: secret lookup (READ) for '%1' from service '%2'.")
                  .arg(key, serviceName()));
    const SecretResult result = platform::secrets().lookup(serviceName(), key);
    if (result.outcome == SecretResult::Outcome::notFound) {
        Log::line(QStringLiteral("[SecretService] ACCESS: Item '%1' not found.").arg(key));
        // Absence is remembered as an answer too, so later reads of this key do not reach the
        // service.
        cacheLoaded_.insert(key);
        cache_.erase(key);
        return std::nullopt;
    }
    std::optional<QString> value;
    if (result.outcome == SecretResult::Outcome::success && result.secret)
        value = decodeUtf8(*result.secret);
    if (!value) {
        // A copy, because the lookup itself succeeded and its result has no message that explains
        // the failure.
        SecretResult failed = result;
        if (result.outcome == SecretResult::Outcome::success)
            failed.errorMessage = QStringLiteral("the stored value is not UTF-8 text");
        Log::line(QStringLiteral("[SecretService] ACCESS: FAILED for '%1': %2").arg(key, describe(failed)));
        // Nothing is cached here. The caller cannot tell this from an absent item; only the log
        // shows the difference.
        return std::nullopt;
    }
    Log::line(QStringLiteral("[SecretService] ACCESS: Successfully retrieved '%1'.").arg(key));
    setCached(key, *value);
    return value;
}

void SecretServiceSecureStore::setCached(const QString& key, const QString& value)
{
    cache_[key] = value;
    cacheLoaded_.insert(key);
}

bool SecretServiceSecureStore::saveOnWorker(const QString& value, const QString& key)
{
    // A value already known to be stored needs neither a lookup nor a log line.
    if (const auto it = cache_.find(key); it != cache_.end() && it->second == value)
        return true;
    const std::optional<QString> current = readOnWorker(key);
    // An absent item differs from every value, even an empty one, so saving an empty string still
    // writes.
    if (current == value) {
        Log::line(QStringLiteral("[SecretService] SAVE: Value for '%1' matches current state. Skipping write.").arg(key));
        setCached(key, value);
        return true;
    }
    // Chooses only the wording of the log, as the same store() call serves both cases. An item
    // that could not be read counts as new here.
    const bool adding = !current.has_value();
    if (adding)
        Log::line(QStringLiteral("[SecretService] ADD: Creating new item for '%1'.").arg(key));
    else
        Log::line(QStringLiteral("[SecretService] UPDATE: Changing '%1' value.").arg(key));
    const SecretResult result = platform::secrets().store(serviceName(), key, value.toUtf8());
    const QString verb = adding ? QStringLiteral("ADD") : QStringLiteral("UPDATE");
    if (result.outcome != SecretResult::Outcome::success) {
        Log::line(QStringLiteral("[SecretService] %1: FAILED for '%2': %3").arg(verb, key, describe(result)));
        // The cache keeps what it held before, since the new value was not stored.
        return false;
    }
    Log::line(adding ? QStringLiteral("[SecretService] ADD: Successfully added '%1'.").arg(key)
                     : QStringLiteral("[SecretService] UPDATE: Successfully updated '%1'.").arg(key));
    setCached(key, value);
    return true;
}

bool SecretServiceSecureStore::deleteOnWorker(const QString& key)
{
    Log::line(QStringLiteral("[SecretService] DELETE: Removing item '%1'.").arg(key));
    const SecretResult result = platform::secrets().remove(serviceName(), key);
    // An item that was not there counts as removed; only a failure of the service gives false.
    const bool removed = result.outcome != SecretResult::Outcome::failure;
    if (removed)
        Log::line(QStringLiteral("[SecretService] DELETE: Successfully removed '%1' (or not found).").arg(key));
    else
        Log::line(QStringLiteral("[SecretService] DELETE: FAILED for '%1': %2").arg(key, describe(result)));
    // A failed removal still counts as removed for the rest of the run: the token must not be used again.
    cache_.erase(key);
    // Together with the erased value this marks the key as known to be absent, so reads return
    // nothing without asking the service until a save succeeds.
    cacheLoaded_.insert(key);
    return removed;
}
