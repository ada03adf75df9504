/*
 * Picks the bearer token for a request, preferring the stored account token to the developer one.
 */
#include "account/SmartBearerToken.h"

#include "account/SmartAccountManager.h"
#include "common/DevConfig.h"

StoredTokenReader storedAccountTokenReader(SmartAccountManager& manager)
{
    // Captures the manager by reference, so it must outlive the reader.
    return [&manager] { return manager.storedToken(); };
}

QCoro::Task<std::optional<SmartBearerToken>> chooseSmartBearerToken(StoredTokenReader readStoredToken)
{
    const std::optional<QString> stored = co_await readStoredToken();
    // A token of blanks only counts as none and falls through to the developer token.
    if (stored && !stored->trimmed().isEmpty())
        co_return SmartBearerToken{stored->trimmed(), QStringLiteral("smart account token")};
    if (const auto developer = DevConfig::smartDevBearerToken())
        co_return SmartBearerToken{*developer, QStringLiteral("development bearer token")};
    co_return std::nullopt;
}
