/*
 * Gives a stored source a short title written by a model, through one chat request to the proxy.
 * generateAndApplyTitle copies the source out of the store and starts generateAndApply detached,
 * which waits, asks through requestTitle and passes the answer to the store. Inside generateTitle
 * every problem is thrown, and generateAndApply turns the exception into one log line. The
 * detached run can outlast the generator, so it holds a weak reference to lifetime_ and tests it
 * before using members after a wait.
 */
#include "sources/SmartSourceTitleGenerator.h"

#include "account/SmartChatRequest.h"
#include "account/SmartChatResponse.h"
#include "account/SmartServiceEndpoints.h"
#include "account/SmartServiceTransport.h"
#include "common/Coroutines.h"
#include "common/DescribedError.h"
#include "common/GraphemeText.h"
#include "common/JsonObjectReader.h"
#include "common/SecretRedaction.h"
#include "platform/runtime/Log.h"
#include "platform/Scheduler.h"
#include "sources/SmartSourceManager.h"
#include "sources/TitleError.h"
#include "sources/TitleResponse.h"

#include <QCoro/QCoroFuture>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPromise>
#include <memory>

using platform::Log;

namespace {

const QString systemMessage =
    QStringLiteral("Return JSON only. Create concise Smart Source panel titles for saved web/text sources.");

// Ends with the heading for the current title, so titlePrompt must append that title directly
// after it.
const QString promptRules = QStringLiteral(
    "Create a short title for this Smart Source so the user can recognize it at a glance in a compact macOS panel.\n"
    "\n"
    "Requirements:\n"
    "- Return JSON only: {\"title\":\"...\"}\n"
    "- 2 to 8 words when possible.\n"
    "- Use the actual subject/product/page/entity from the text.\n"
    "- Do not use generic titles like \"Web Page\", \"Article\", \"Product\", \"Review\", or \"Smart Source\".\n"
    "- If it is a shopping/product page, prefer product name + key distinguishing detail.\n"
    "- Preserve useful Japanese text if the source is Japanese.\n"
    "- No quotes, markdown, or emojis.\n"
    "- Maximum 40 characters.\n"
    "\n"
    "Current fallback title:\n");

// The error as the skipped line shows it.
QString skippedReason(const std::exception_ptr& error)
{
    // Rethrowing is how the type behind an exception_ptr is reached: a TitleError gives its case
    // text, the rest goes through DescribedError.
    try {
        std::rethrow_exception(error);
    } catch (const TitleError& e) {
        return e.caseText();
    } catch (...) {
        return DescribedError::text(error);
    }
}

// Resolves once the platform's scheduler has waited the delay (fake time in tests).
QFuture<void> delay(std::chrono::milliseconds duration)
{
    // QPromise can only be moved, so a shared pointer lets the callback own it and stay copyable.
    // If the callback is destroyed without running, the promise goes with it and cancels the
    // future, which generateAndApply checks for.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    platform::scheduler().after(duration, [promise] { promise->finish(); });
    return promise->future();
}

} // namespace

SmartSourceTitleGenerator::SmartSourceTitleGenerator(SmartSourceManager& store, QNetworkAccessManager& network,
                                                     StoredTokenReader readStoredToken,
                                                     std::chrono::milliseconds timeout)
    : requestTitle([this](SmartSource source) { return generateTitle(std::move(source)); })
    , store_(store)
    , network_(network)
    , readStoredToken_(std::move(readStoredToken))
    , timeout_(timeout)
    , proxyURL_(SmartServiceEndpoints::proxyURL())
{
}

// Calls are not merged: asking twice for one id starts two runs, and the later answer to arrive is
// stored last.
void SmartSourceTitleGenerator::generateAndApplyTitle(const QUuid& id)
{
    if (const std::optional<SmartSource> stored = store_.source(id))
        startDetached(generateAndApply(id, *stored), QStringLiteral("SmartSourceTitleGenerator"));
}

// Takes its parameters by value, because the caller's references may be gone once the coroutine
// first suspends.
QCoro::Task<> SmartSourceTitleGenerator::generateAndApply(QUuid id, SmartSource source)
{
    const std::weak_ptr<int> alive = lifetime_;
    const QFuture<void> waited = delay(generationDelay);
    co_await waited;
    // requestTitle is a member, so the generator must still exist here; a cancelled wait sends no
    // request.
    if (alive.expired() || waited.isCanceled())
        co_return;
    QString title;
    try {
        title = co_await requestTitle(std::move(source));
    } catch (...) {
        // Uses no member, so it needs no lifetime check even if the generator went away during the
        // request.
        Log::line(QStringLiteral("SmartSourceTitleGenerator skipped: ") + skippedReason(std::current_exception()));
        co_return;
    }
    // The source may have been removed meanwhile; updateTitle ignores an id it does not find.
    if (!alive.expired())
        store_.updateTitle(id, title);
}

QCoro::Task<QString> SmartSourceTitleGenerator::generateTitle(SmartSource source)
{
    // Without a token the run ends here, before a request is built.
    const std::optional<SmartBearerToken> token = co_await chooseSmartBearerToken(readStoredToken_);
    if (!token)
        throw TitleError::authUnavailable();
    Log::line(QStringLiteral("SmartSourceTitleGenerator started: source=") + uuidJson(source.id).toString()
              + QStringLiteral(", rawTextChars=") + QString::number(GraphemeText::count(source.rawText)));

    QNetworkRequest request(proxyURL_);
    request.setRawHeader("Content-Type", "application/json");
    if (!SmartServiceEndpoints::authorize(request, token->value))
        throw SmartServiceTransportError(QNetworkReply::ProtocolInvalidOperationError,
                                         QStringLiteral("The proxy address may not receive the token."));
    SmartChatRequest chat;
    chat.model = QString::fromLatin1(model);
    chat.messages = {{QStringLiteral("system"), systemMessage}, {QStringLiteral("user"), titlePrompt(source)}};
    const QByteArray body = encodedJson(chat);
    const QByteArray method = QByteArrayLiteral("POST");

    const SmartServiceResponse response = co_await SmartServiceTransport::send(network_, request, method, body, timeout_);
    // Tested before the range check, which would otherwise report status 0 as an answer from the
    // proxy.
    if (response.status == 0)
        throw TitleError::invalidHTTPResponse();
    // The error text can reach the log through skippedReason, so the body is passed through
    // loggableBody together with the token.
    if (response.status < 200 || response.status > 299)
        throw TitleError::proxyStatus(response.status, SmartServiceTransport::loggableBody(response.body, token->value));
    const SmartChatResponse reply = decodeSmartChatResponse(response.body);
    if (reply.choices.isEmpty())
        throw TitleError::missingContent();
    // A title never holds the token: a model may repeat what it was sent. One that is nothing else is no
    // title.
    const QString answered = decodeTitleResponse(reply.choices.first().message.content.toUtf8()).title;
    QString title = SecretRedaction::redacted(answered, token->value).trimmed();
    title.replace(u'\n', u' ');
    // The second test takes the answer before redaction, since the token can no longer be found in
    // the redacted title.
    if (title.isEmpty() || SecretRedaction::holdsNothingElse(answered, token->value))
        throw TitleError::emptyTitle();
    Log::line(QStringLiteral("SmartSourceTitleGenerator result: ") + title);
    co_return title;
}

QString SmartSourceTitleGenerator::titlePrompt(const SmartSource& source)
{
    return promptRules + source.title + QStringLiteral("\n\nSource URL:\n") + source.sourceURL.value_or(QStringLiteral("none"))
        + QStringLiteral("\n\nSource text:\n") + GraphemeText::prefix(source.rawText, promptTextLength);
}
