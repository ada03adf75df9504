#pragma once

#include "support/FakeHttpServer.h"

#include <QJsonObject>
#include <QString>

namespace testsupport {

// The Smart account service for tests: a real HTTP server on loopback, reached through the
// "VENDRIGAL_SMART_API_BASE_URL" or "SmartAPIBaseURL" setting. `serveAccount` scripts a consistent service
// for one account; any route can be scripted on `server` instead (status, body, delay, redirect), and
// every request is recorded there.
class FakeAccountService {
public:
    static constexpr auto requestOTPPath = "/api/smart/request-otp";
    static constexpr auto verifyOTPPath = "/api/smart/verify-otp";
    static constexpr auto accountPath = "/api/smart/account";
    static constexpr auto billingPortalPath = "/api/smart/billing-portal";
    static constexpr auto emailChangeRequestPath = "/api/smart/account/email/request";
    static constexpr auto emailChangeConfirmPath = "/api/smart/account/email/confirm";

    // The account that serveAccount answers for.
    struct Account {
        QString email = QStringLiteral("ann@example.com");
        QString code = QStringLiteral("123456");
        QString token = QStringLiteral("tok-ann-1");
        QString planName = QStringLiteral("Smart Pro");
        QString portalURL = QStringLiteral("https://billing.example.com/portal/ann");
    };

    explicit FakeAccountService(FakeHttpServer::Threading threading = FakeHttpServer::CallerThread);

    // The base address to configure: "http://127.0.0.1:<port>".
    QString baseURL() const;

    // A working service: a code request for any address succeeds; the account's code gives its token
    // (another code is refused with 400 and a message); the token calls answer only the account's
    // bearer token (else 401); the e-mail change confirms any address with the account's code.
    void serveAccount(const Account& account);
    // The account record the service sends for `account`.
    static QJsonObject accountInfoJson(const Account& account);

    // The requests to one path, in order.
    QList<HttpRequest> requestsTo(const QByteArray& path) const;

    FakeHttpServer server;
};

} // namespace testsupport
