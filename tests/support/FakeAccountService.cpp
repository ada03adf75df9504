/*
 * Scripts an account service on a fake HTTP server: one-time codes, the account record, the
 * billing portal and the e-mail change. serveAccount() installs a handler per route, and the
 * handlers hold copies of the account, so they outlive the call and ignore later changes to the
 * caller's struct. The sign-in routes are open, while the others first compare the bearer token
 * that the code check hands out.
 */
#include "FakeAccountService.h"

#include <QJsonDocument>

namespace testsupport {

namespace {

QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QJsonObject bodyOf(const HttpRequest& request)
{
    return QJsonDocument::fromJson(request.body).object();
}

} // namespace

FakeAccountService::FakeAccountService(FakeHttpServer::Threading threading)
    : server(threading)
{
}

QString FakeAccountService::baseURL() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(server.port());
}

// Only the e-mail and the plan name come from the account; the credits, dates and subscription are
// fixed, so tests can compare against them.
QJsonObject FakeAccountService::accountInfoJson(const Account& account)
{
    return QJsonObject{
        {"email", account.email},
        {"plan", "pro"},
        {"planName", account.planName},
        {"status", "active"},
        {"usedCredits", 42},
        {"creditLimit", 100},
        {"periodStart", "2026-01-01T00:00:00Z"},
        {"nextResetAt", "2026-02-01T00:00:00Z"},
        {"subscription", QJsonObject{{"id", "sub_1"}, {"status", "active"}, {"cancelAtPeriodEnd", false}}},
    };
}

// Calling this again replaces the handlers of the same routes, but replies queued on those routes
// are still served first.
void FakeAccountService::serveAccount(const Account& account)
{
    const QByteArray bearer = "Bearer " + account.token.toUtf8();
    // The whole header value must match, case included: with the token "tok-ann-1" only "Bearer
    // tok-ann-1" passes. A missing header reads as empty and gets the 401.
    const auto authorized = [bearer](const HttpRequest& request) { return request.header("authorization") == bearer; };
    const HttpReply unauthorized = HttpReply::withStatus(401, "Unauthorized").header("Content-Type", "text/plain");

    server.setReply("POST", requestOTPPath, HttpReply::json(R"({"ok":true,"message":"Code sent."})"));
    server.setResponder("POST", verifyOTPPath, [account](const HttpRequest& request) {
        if (bodyOf(request).value("otp").toString() != account.code)
            return HttpReply::withStatus(400, json({{"ok", false}, {"message", "That code is not valid."}}))
                .header("Content-Type", "application/json");
        return HttpReply::json(json({{"ok", true}, {"activationToken", account.token}, {"email", account.email}, {"plan", "pro"}}));
    });
    server.setResponder("GET", accountPath, [account, authorized, unauthorized](const HttpRequest& request) {
        return authorized(request) ? HttpReply::json(json(accountInfoJson(account))) : unauthorized;
    });
    server.setResponder("POST", billingPortalPath, [account, authorized, unauthorized](const HttpRequest& request) {
        return authorized(request) ? HttpReply::json(json({{"url", account.portalURL}})) : unauthorized;
    });
    server.setResponder("POST", emailChangeRequestPath, [authorized, unauthorized](const HttpRequest& request) {
        return authorized(request) ? HttpReply::json(R"({"ok":true})") : unauthorized;
    });
    // The token is checked before the code, so a wrong token gives 401 even with a wrong code. The
    // new address is only echoed back, not stored: the account route goes on reporting the old
    // one.
    server.setResponder("POST", emailChangeConfirmPath, [account, authorized, unauthorized](const HttpRequest& request) {
        if (!authorized(request))
            return unauthorized;
        const QJsonObject body = bodyOf(request);
        if (body.value("otp").toString() != account.code)
            return HttpReply::withStatus(400, json({{"error", "That code is not valid."}}));
        return HttpReply::json(json({{"ok", true}, {"email", body.value("email").toString()}}));
    });
}

QList<HttpRequest> FakeAccountService::requestsTo(const QByteArray& path) const
{
    QList<HttpRequest> found;
    // Queries are ignored but longer paths are not matched: "/api/smart/account?x=1" counts for
    // accountPath, "/api/smart/account/email/request" does not.
    for (const HttpRequest& request : server.requests())
        if (request.path() == path)
            found.append(request);
    return found;
}

} // namespace testsupport
