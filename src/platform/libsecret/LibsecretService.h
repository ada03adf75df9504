#pragma once

#include "platform/SecretService.h"

namespace platform::libsecret {

// Items of the Secret Service (gnome-keyring, KWallet, ...) in the default collection, found by the
// attributes "service" and "account", through libsecret's blocking calls.
class LibsecretService final : public SecretService {
public:
    SecretResult lookup(const QString& service, const QString& account) override;
    SecretResult store(const QString& service, const QString& account, const QByteArray& secret) override;
    SecretResult remove(const QString& service, const QString& account) override;
};

} // namespace platform::libsecret
