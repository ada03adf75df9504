#include "account/SmartBearerToken.h"

#include "account/SmartAccountManager.h"
#include "common/DevConfig.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace {

QCoro::Task<std::optional<QString>> readOffThread(std::function<std::optional<QString>()> read)
{
    co_return co_await QtConcurrent::run(std::move(read));
}

} // namespace

StoredTokenReader storedAccountTokenReader(SmartAccountManager& manager)
{
    return [&manager] { return readOffThread([&manager] { return manager.storedToken(); }); };
}

StoredTokenReader storedAccountTokenReader()
{
    return [] { return readOffThread([] { return SmartAccountManager::shared().storedToken(); }); };
}

QCoro::Task<std::optional<SmartBearerToken>> chooseSmartBearerToken(StoredTokenReader readStoredToken)
{
    const std::optional<QString> stored = co_await readStoredToken();
    if (stored && !stored->trimmed().isEmpty())
        co_return SmartBearerToken{stored->trimmed(), QStringLiteral("smart account token")};
    if (const auto developer = DevConfig::smartDevBearerToken())
        co_return SmartBearerToken{*developer, QStringLiteral("development bearer token")};
    co_return std::nullopt;
}
