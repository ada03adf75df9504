/*
 * Decides which addresses the service calls go to and whether a token may be sent there. An
 * override from the environment comes before one from the user defaults, and the built-in address
 * is the last resort. Overrides pass through mayCarryToken() before they are returned as URLs, and
 * authorize() applies the same test again to the request itself.
 */
#include "account/SmartServiceEndpoints.h"

#include "platform/runtime/Log.h"
#include "platform/storage/UserDefaults.h"

#include <QHostAddress>
#include <QNetworkRequest>
#include <atomic>

using platform::Log;
using platform::UserDefaults;

// The host of the service a release talks to; a build may name another.
#ifndef VENDRIGAL_SMART_SERVICE_URL
#define VENDRIGAL_SMART_SERVICE_URL "https://smart.vendrigal.app"
#endif

namespace {

constexpr auto proxyPath = "/api/smart/openai-proxy";

// One flag for each kind of address, so a refused proxy override does not silence the notice about
// the account address.
std::atomic<bool> proxyRefusalLogged{false};
std::atomic<bool> accountRefusalLogged{false};

void logRefusalOnce(std::atomic<bool>& flag, const char* what)
{
    // exchange() returns the old value, so only the first caller sees false and logs, even when
    // several threads arrive together.
    if (flag.exchange(true))
        return;
    // The refused address is not printed: it may carry credentials of its own.
    Log::line(QStringLiteral("SmartServiceEndpoints refused the %1 address override: a token goes only to https, "
                             "or to http on a loopback host; using the built-in address")
                  .arg(QLatin1String(what)));
}

bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // A host name that is not a numeric address gives a null QHostAddress and is refused; no name
    // lookup takes place.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

std::optional<QString> nonEmpty(std::optional<QString> value)
{
    if (value && value->isEmpty())
        return std::nullopt;
    return value;
}

std::optional<QString> environmentValue(const char* name)
{
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qEnvironmentVariable(name);
}

} // namespace

QString SmartServiceEndpoints::builtInBaseURL()
{
    return QStringLiteral(VENDRIGAL_SMART_SERVICE_URL);
}

QUrl SmartServiceEndpoints::builtInProxyURL()
{
    return QUrl(builtInBaseURL() + QLatin1String(proxyPath));
}

QUrl SmartServiceEndpoints::proxyURL()
{
    std::optional<QString> candidate = environmentValue("VENDRIGAL_SMART_PROXY_URL");
    // Only an unset variable leads to the user defaults. One set to an empty text stays the
    // candidate and selects the built-in address below.
    if (!candidate)
        candidate = UserDefaults::standard().string(QStringLiteral("SmartProxyURL"));
    if (!candidate)
        return builtInProxyURL();
    const QUrl url(*candidate, QUrl::StrictMode);
    if (candidate->isEmpty() || !url.isValid())
        return builtInProxyURL();
    if (!mayCarryToken(url)) {
        logRefusalOnce(proxyRefusalLogged, "proxy");
        return builtInProxyURL();
    }
    return url;
}

QString SmartServiceEndpoints::accountAPIBaseURL()
{
    // Here an empty variable counts as unset, unlike in proxyURL(), so the user defaults still get
    // their turn.
    if (const auto fromEnvironment = nonEmpty(environmentValue("VENDRIGAL_SMART_API_BASE_URL")))
        return *fromEnvironment;
    if (const auto fromDefaults = nonEmpty(UserDefaults::standard().string(QStringLiteral("SmartAPIBaseURL"))))
        return *fromDefaults;
    return builtInBaseURL();
}

std::optional<QUrl> SmartServiceEndpoints::accountAPIURL(const QString& path)
{
    // Base and path are joined as plain text, so the path must bring its leading slash. A
    // malformed result gives none instead of the built-in address.
    const QUrl url(accountAPIBaseURL() + path, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    if (!mayCarryToken(url)) {
        logRefusalOnce(accountRefusalLogged, "account API");
        return QUrl(builtInBaseURL() + path, QUrl::StrictMode);
    }
    return url;
}

bool SmartServiceEndpoints::mayCarryToken(const QUrl& url)
{
    // A relative address can be valid to QUrl, yet it names no host to judge, so it is refused.
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || (scheme == QLatin1String("http") && isLoopbackHost(url.host()));
}

bool SmartServiceEndpoints::authorize(QNetworkRequest& request, const QString& token)
{
    // On refusal the request is left untouched, so the caller must check the result before
    // sending.
    if (!mayCarryToken(request.url()))
        return false;
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    // Redirects are followed only within the same scheme, host and port, which keeps the header
    // from reaching another server.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    return true;
}

void SmartServiceEndpoints::resetNoticesForTests()
{
    proxyRefusalLogged = false;
    accountRefusalLogged = false;
}
