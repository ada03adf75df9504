#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

class SmartAccountManager;

// The bearer token an AI request sends, and the label its log line names it by (never the token).
struct SmartBearerToken {
    QString value;
    QString label;

    bool operator==(const SmartBearerToken&) const = default;
};

// Reads the stored Smart account token as stored (untrimmed), or none. It must not block the calling
// thread: the store may wait for the desktop's keyring.
using StoredTokenReader = std::function<QCoro::Task<std::optional<QString>>()>;

// The reader of the account manager's stored token: the secure store asks the keyring on its own thread
// while the caller's coroutine waits.
StoredTokenReader storedAccountTokenReader(SmartAccountManager& manager);

// The token of an AI request, chosen afresh for every request: the stored account token, trimmed, when
// that is not empty ("smart account token"); else the developer bearer token when the developer
// switches allow it ("development bearer token"); else none.
QCoro::Task<std::optional<SmartBearerToken>> chooseSmartBearerToken(StoredTokenReader readStoredToken);
