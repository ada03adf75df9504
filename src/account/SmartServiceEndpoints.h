#pragma once

#include <QString>
#include <QUrl>
#include <optional>

class QNetworkRequest;

// Where the maker's Smart service lives, and where its bearer token may go.
//
// A token goes only to https addresses, or to plain http on a loopback host (a local test service). An
// address override that breaks this rule is not used: the built-in address takes its place and one line
// per run says so. Every request that carries the token is prepared by authorize(), which also keeps it
// from following a redirect out of its origin (Qt's default policy would resend the Authorization header
// to wherever the redirect points).
class SmartServiceEndpoints {
public:
    SmartServiceEndpoints() = delete;

    // The built-in service, "https://" and a host without a path (a build setting).
    static QString builtInBaseURL();
    // The built-in service address followed by "/api/smart/openai-proxy".
    static QUrl builtInProxyURL();

    // The AI proxy: "VENDRIGAL_SMART_PROXY_URL" when it is set (whatever its value), else the user default
    // "SmartProxyURL" when it holds a string, else the built-in address. A value that is no absolute
    // address, or one the token may not go to, gives the built-in address.
    static QUrl proxyURL();

    // The account API's base address, taken unchanged: "VENDRIGAL_SMART_API_BASE_URL" when not empty, else
    // the user default "SmartAPIBaseURL" when not empty, else the built-in base. Read anew at every call.
    static QString accountAPIBaseURL();
    // The base address followed by the path (appended as text, so a base ending in "/" gives "//"),
    // parsed; none when the text does not parse as an address. A parsed address the token may not go to
    // gives the built-in base followed by the path.
    static std::optional<QUrl> accountAPIURL(const QString& path);

    // Whether a bearer token may be sent to the address: https with a host, or http to "localhost", a
    // 127.x.x.x address or ::1.
    static bool mayCarryToken(const QUrl& url);

    // Sets "Authorization: Bearer <token>" on a request and lets it follow only redirects that stay
    // within its origin (scheme, host and port); a redirect elsewhere ends the reply with
    // QNetworkReply::InsecureRedirectError and nothing is sent there. Returns false and sets nothing
    // when the request's address may not carry a token.
    [[nodiscard]] static bool authorize(QNetworkRequest& request, const QString& token);

    // Forgets which refusals were logged (tests only).
    static void resetNoticesForTests();
};
