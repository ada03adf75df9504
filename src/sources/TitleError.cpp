/*
 * Builds the title errors and their two texts: a sentence for the description, fixed at
 * construction, and a short case form put together on request. The static functions are the way
 * in, as the constructor is private, and proxyStatus alone passes a status and body.
 */
#include "sources/TitleError.h"

#include "common/EnumTable.h"

namespace {

constexpr auto caseNames = enumTable<TitleError::Kind>({
    {TitleError::Kind::proxyStatus, "proxyStatus"},
    {TitleError::Kind::authUnavailable, "authUnavailable"},
    {TitleError::Kind::invalidHTTPResponse, "invalidHTTPResponse"},
    {TitleError::Kind::missingContent, "missingContent"},
    {TitleError::Kind::emptyTitle, "emptyTitle"},
});
// The bound names the last kind, so a kind declared after emptyTitle has to replace it here.
static_assert(caseNames.listsEachValueOnceUpTo(TitleError::Kind::emptyTitle));

} // namespace

// The base is initialised before the members, so describe() reads the body before it is moved into
// body_.
TitleError::TitleError(Kind kind, int status, QString body)
    : DescribedError(describe(kind, status, body))
    , kind_(kind)
    , status_(status)
    , body_(std::move(body))
{
}

TitleError TitleError::proxyStatus(int status, const QString& body)
{
    return TitleError(Kind::proxyStatus, status, body);
}

TitleError TitleError::authUnavailable()
{
    return TitleError(Kind::authUnavailable);
}

TitleError TitleError::invalidHTTPResponse()
{
    return TitleError(Kind::invalidHTTPResponse);
}

TitleError TitleError::missingContent()
{
    return TitleError(Kind::missingContent);
}

TitleError TitleError::emptyTitle()
{
    return TitleError(Kind::emptyTitle);
}

QString TitleError::describe(Kind kind, int status, const QString& body)
{
    switch (kind) {
    case Kind::proxyStatus:
        // Both values go into one arg() call, which replaces the markers in a single pass: a body
        // that itself contains "%1" is kept as it came. Chained calls would replace it.
        return QStringLiteral("Title generation proxy failed: %1 %2").arg(QString::number(status), body);
    case Kind::authUnavailable:
        return QStringLiteral("No Smart auth token available for title generation.");
    case Kind::invalidHTTPResponse:
        return QStringLiteral("Invalid title generation response.");
    case Kind::missingContent:
        return QStringLiteral("Title generation response had no content.");
    case Kind::emptyTitle:
        return QStringLiteral("Title generation returned an empty title.");
    }
    // Reached only by a value outside the enum; without a default label a compiler can warn of an
    // unhandled kind.
    return {};
}

QString TitleError::caseText() const
{
    const QString name = caseNames.text(kind_);
    if (kind_ == Kind::proxyStatus)
        return name + QStringLiteral("(%1, \"%2\")").arg(QString::number(status_), body_);
    return name;
}
