/*
 * Runs a preview request through up to two model attempts and picks the result to return.
 * generatePreview logs a summary, obtains a token and refuses a request without labels, then
 * awaits ask for the primary model and, after a retryable failure or a thin answer, for the
 * fallback model. An attempt encodes the prompt on a worker, sends it, turns a bad status into an
 * exception and has attemptFromReply decode and validate the body on a worker. Failures come back
 * as values in Outcome, so choosing between the attempts is plain branching.
 */
#include "smartfill/ai/OpenAISmartAIClient.h"

#include "account/SmartChatResponse.h"
#include "account/SmartServiceEndpoints.h"
#include "common/DescribedError.h"
#include "common/GraphemeText.h"
#include "common/JsonObjectReader.h"
#include "common/LogText.h"
#include "smartfill/model/SmartFillUXError.h"
#include "platform/runtime/Log.h"
#include "smartfill/SmartAIClientError.h"
#include "smartfill/ai/PreviewValidation.h"
#include "smartfill/ai/SmartFillPrompt.h"
#include "smartfill/ai/SmartProxyErrorResponse.h"

#include <QCoro/QCoroFuture>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QtConcurrent/QtConcurrentRun>

using platform::Log;

namespace {

// An absent text logs as "nil", which keeps it apart from an empty one.
QString orNil(const std::optional<QString>& value)
{
    return value ? *value : QStringLiteral("nil");
}

QString orNil(const std::optional<int>& value)
{
    return value ? QString::number(*value) : QStringLiteral("nil");
}

// A model's error as its log line shows it; the text may hold what the service sent.
QString loggedError(const std::exception_ptr& error, const QString& token)
{
    return SmartServiceTransport::loggableText(DescribedError::text(error), token);
}

// The model sends no item id, so a fresh one is made here. Validated items have isEnabled set; the
// false default only covers an item that skipped validation.
PreviewItem previewItem(const OpenAIPreviewItem& item)
{
    return PreviewItem{
        QUuid::createUuid(), item.label,  item.value, item.isEnabled.value_or(false), item.sourceID ? uuidFromText(*item.sourceID) : std::nullopt,
        item.rowOffset,      item.columnOffset,
    };
}

// Only the number of neighbouring headers is logged, not their text.
QString targetContextSummary(const SmartFillRequest& request)
{
    if (!request.targetContext)
        return QStringLiteral("OpenAISmartAIClient target context: none");
    const SmartFillTargetContext& context = *request.targetContext;
    return QStringLiteral("OpenAISmartAIClient target context: activeCell=") + orNil(context.activeCell)
        + QStringLiteral(", activeRow=") + orNil(context.activeRow) + QStringLiteral(", activeColumn=")
        + orNil(context.activeColumn) + QStringLiteral(", fieldName=") + orNil(context.fieldName)
        + QStringLiteral(", headers=") + QString::number(context.neighboringHeaders.size());
}

// What work on a worker thread gave: its value or what it threw.
template <typename Result>
using WorkerOutcome = std::pair<std::optional<Result>, std::exception_ptr>;

// Starts pure work on a worker thread. Not a coroutine itself: a lambda handed to a coroutine by value is
// a temporary inside the caller's co_await (see common/Coroutines.h).
template <typename Work>
QFuture<WorkerOutcome<std::invoke_result_t<Work>>> onWorker(Work work)
{
    using Outcome = WorkerOutcome<std::invoke_result_t<Work>>;
    // The task owns its work, and the callers' lambdas capture by value, so nothing on the worker
    // refers to objects the waiting coroutine might lose.
    return QtConcurrent::run([work = std::move(work)]() -> Outcome {
        try {
            return {work(), nullptr};
        } catch (...) {
            // Carrying the exception as a value keeps its type. Qt passes on exceptions not
            // derived from QException as QUnhandledException, which the typed catch clauses in
            // shouldAttemptFallback would not match.
            return {std::nullopt, std::current_exception()};
        }
    });
}

// The worker's value, or what it threw thrown here.
template <typename Result>
Result unwrapped(WorkerOutcome<Result> outcome)
{
    if (outcome.second)
        std::rethrow_exception(outcome.second);
    // onWorker sets exactly one of the two members, so without an exception the value is present.
    return std::move(*outcome.first);
}

} // namespace

OpenAISmartAIClient::OpenAISmartAIClient(QNetworkAccessManager& network, StoredTokenReader readStoredToken,
                                         std::chrono::milliseconds timeout)
    : network_(network)
    , readStoredToken_(std::move(readStoredToken))
    , timeout_(timeout)
    , proxyURL_(SmartServiceEndpoints::proxyURL())
{
}

// The request is taken by value because the coroutine goes on after its first suspension, when a
// reference to a caller's temporary would dangle. The client must also stay alive until the task
// ends, since its members are read after suspensions.
QCoro::Task<SmartFillResult> OpenAISmartAIClient::generatePreview(SmartFillRequest request)
{
    // The lines are built on the worker but logged here after the wait, so they come before the
    // authorization lines.
    auto summarizing = onWorker([request, proxy = proxyURL_] { return requestSummary(request, proxy); });
    for (const QString& line : unwrapped(co_await summarizing))
        Log::line(line);
    const std::optional<SmartBearerToken> token = co_await chooseSmartBearerToken(readStoredToken_);
    // Nothing has been sent yet. The 401 is supplied here so that a missing token reaches callers
    // as the same kind of error as a refusal by the proxy.
    if (!token) {
        Log::line(QStringLiteral("OpenAISmartAIClient auth: none"));
        throw SmartAIClientError::authRequired(401, QStringLiteral("Missing Smart Account token."));
    }
    Log::line(QStringLiteral("OpenAISmartAIClient auth: ") + token->label);
    // A request without labels to fill is refused whatever the model answers; it is not sent.
    if (SmartFillPrompt::expectedLabels(request).value_or(QStringList()).isEmpty())
        throw SmartFillUXError(SmartFillUXError::Kind::sheetContextRequired);

    const Outcome primary = co_await ask(request, QString::fromLatin1(primaryModel), *token);
    const QString fallback = QString::fromLatin1(fallbackModel);
    if (primary.error) {
        Log::line(QStringLiteral("OpenAISmartAIClient primary model error: ") + loggedError(primary.error, token->value));
        // A failure the other model would meet as well goes to the caller unchanged, without a
        // second request.
        if (!shouldAttemptFallback(primary.error))
            std::rethrow_exception(primary.error);
        Log::line(QStringLiteral("OpenAISmartAIClient retrying with fallback model ") + fallback);
        const Outcome second = co_await ask(request, fallback, *token);
        // When both models fail, the caller gets the fallback's error; the primary's is only in
        // the log.
        if (second.error) {
            Log::line(QStringLiteral("OpenAISmartAIClient fallback model error: ") + loggedError(second.error, token->value));
            std::rethrow_exception(second.error);
        }
        co_return second.attempt->result;
    }
    // ask leaves either an error or an attempt, so the primary attempt can be dereferenced from
    // here on.
    if (!isLowConfidence(*primary.attempt, request))
        co_return primary.attempt->result;

    Log::line(QStringLiteral("OpenAISmartAIClient primary model returned low-confidence preview; retrying with ")
              + fallback);
    const Outcome second = co_await ask(request, fallback, *token);
    // Unlike in the branch above, a preview already exists, so a failed second request is logged
    // and not thrown.
    if (second.error) {
        Log::line(QStringLiteral("OpenAISmartAIClient fallback model error: ") + loggedError(second.error, token->value)
                  + QStringLiteral("; using primary preview"));
        co_return primary.attempt->result;
    }
    // The second answer replaces the first without a comparison of their usable counts.
    co_return second.attempt->result;
}

SmartChatRequest OpenAISmartAIClient::makeChatRequestBody(const SmartFillRequest& request, const QString& model)
{
    SmartChatRequest body;
    body.model = model;
    // This is a prefix test: "gpt-5-mini" leaves the temperature unset, while "gpt-4o-mini" gets
    // 0.1.
    if (!model.startsWith(QLatin1String("gpt-5")))
        body.temperature = 0.1;
    body.messages = {
        {QStringLiteral("system"), SmartFillPrompt::systemPrompt()},
        {QStringLiteral("user"), SmartFillPrompt::userPrompt(request)},
    };
    return body;
}

// Gates the low-confidence retry: when the source text is blank, a second model would have no more
// to read than the first. In column mode one source with text is enough, even if the others are
// blank.
bool OpenAISmartAIClient::hasPromptSourceText(const SmartFillRequest& request)
{
    if (request.mode == SmartFillMode::column) {
        return std::any_of(request.sources.cbegin(), request.sources.cend(),
                           [](const SmartSource& source) { return !source.rawText.trimmed().isEmpty(); });
    }
    return request.selectedSource && !request.selectedSource->rawText.trimmed().isEmpty();
}

bool OpenAISmartAIClient::shouldAttemptFallback(const std::exception_ptr& error)
{
    // Rethrowing is how the stored exception's type is found; the pointer must not be null. A
    // proxy status error such as 503 gives true, a 401 gives false, and an exception of a type not
    // caught by name falls through to true.
    try {
        std::rethrow_exception(error);
    } catch (const SmartAIClientError& e) {
        return e.kind() != SmartAIClientError::Kind::authRequired
            && e.kind() != SmartAIClientError::Kind::subscriptionRequired;
    } catch (const SmartFillUXError& e) {
        return e.kind() != SmartFillUXError::Kind::sheetContextRequired
            && e.kind() != SmartFillUXError::Kind::selectSheetCellFirst;
    } catch (...) {
    }
    return true;
}

// Turns a thrown failure into a value. A co_await is not allowed inside a catch handler, so
// generatePreview could not await the fallback from one; with the Outcome it can.
QCoro::Task<OpenAISmartAIClient::Outcome> OpenAISmartAIClient::ask(SmartFillRequest request, QString model,
                                                                   SmartBearerToken token)
{
    Outcome outcome;
    try {
        outcome.attempt = co_await performPreviewRequest(std::move(request), std::move(model), std::move(token));
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}

QCoro::Task<OpenAISmartAIClient::Attempt> OpenAISmartAIClient::performPreviewRequest(SmartFillRequest request,
                                                                                     QString model,
                                                                                     SmartBearerToken token)
{
    QNetworkRequest httpRequest(proxyURL_);
    httpRequest.setRawHeader("Content-Type", "application/json");
    // When authorize refuses the address, the attempt ends before anything is sent.
    if (!SmartServiceEndpoints::authorize(httpRequest, token.value))
        throw SmartServiceTransportError(QNetworkReply::ProtocolInvalidOperationError,
                                         QStringLiteral("The proxy address may not receive the token."));
    httpRequest.setRawHeader("X-Vendrigal-Smart-Action", "smart_fill_preview");
    // The id belongs to the request, not to the attempt, so the primary and the fallback call
    // carry the same one.
    httpRequest.setRawHeader("X-Vendrigal-Smart-Request-Id", uuidJson(request.id).toString().toUtf8());
    // The model is copied into the lambda, not moved, because the log lines and the checking step
    // below still need it.
    auto encoding = onWorker([request, model] { return encodedJson(makeChatRequestBody(request, model)); });
    const QByteArray body = unwrapped(co_await encoding);

    Log::line(QStringLiteral("OpenAISmartAIClient sending request with model: ") + model);
    const SmartServiceResponse response =
        co_await SmartServiceTransport::send(network_, httpRequest, "POST", body, timeout_);
    // Status 0 would also fail the range test below. Testing it first reports it as an invalid
    // response instead of a proxy status of 0.
    if (response.status == 0)
        throw SmartAIClientError::invalidHTTPResponse();
    // throwStatusError does not return, so only a body with a status from 200 to 299 is decoded.
    if (response.status < 200 || response.status > 299)
        throwStatusError(response, token.value);
    Log::line(QStringLiteral("OpenAISmartAIClient response received from model: ") + model);
    auto checking = onWorker([request, model, data = response.body] { return attemptFromReply(request, model, data); });
    co_return unwrapped(co_await checking);
}

void OpenAISmartAIClient::throwStatusError(const SmartServiceResponse& response, const QString& token)
{
    // The text is prepared with the token at hand before any use, because it goes into the log and
    // into the exceptions thrown below.
    const QString bodyText = SmartServiceTransport::loggableBody(response.body, token);
    Log::line(QStringLiteral("OpenAISmartAIClient proxy status: ") + QString::number(response.status)
              + QStringLiteral(", body: ") + bodyText);
    // 401 and 402 get kinds of their own because shouldAttemptFallback stops on them and userText
    // has a separate text for each.
    if (response.status == 401)
        throw SmartAIClientError::authRequired(response.status, bodyText);
    if (response.status == 402) {
        // A 402 whose body does not decode is still a subscription error, only without an upgrade
        // address.
        const auto decoded = decodeSmartProxyErrorResponse(response.body);
        if (!decoded)
            throw SmartAIClientError::subscriptionRequired(response.status, bodyText, std::nullopt);
        // The message is preferred, then the error, then the whole body. Presence decides, not
        // content: a message that is present but empty still wins over the error.
        const QString message = decoded->message ? SmartServiceTransport::loggableText(*decoded->message, token)
            : decoded->error                     ? SmartServiceTransport::loggableText(*decoded->error, token)
                                                 : bodyText;
        throw SmartAIClientError::subscriptionRequired(response.status, message, decoded->upgradeUrl);
    }
    // Other statuses, such as 429 or 500, keep their number in the error and lead to the fallback
    // model.
    throw SmartAIClientError::proxyStatus(response.status, bodyText);
}

OpenAISmartAIClient::Attempt OpenAISmartAIClient::attemptFromReply(const SmartFillRequest& request,
                                                                   const QString& model, const QByteArray& body)
{
    // The body is JSON whose message content is a text that holds JSON again, so two decoders run
    // in turn. Only the first choice is used.
    const SmartChatResponse chat = decodeSmartChatResponse(body);
    // An empty list of choices decodes without error, but first() needs at least one element.
    if (chat.choices.isEmpty())
        throw SmartAIClientError::missingMessageContent();
    // A QString always converts to UTF-8, so invalidMessageEncoding cannot arise here.
    const OpenAIPreviewResponse preview = decodeOpenAIPreviewResponse(chat.choices.first().message.content.toUtf8());

    // Counted on the model's own items, before validation fills gaps from the source text. Counted
    // afterwards, a blank answer completed with local values would look like a good one and never
    // trigger the retry.
    const int usable = int(std::count_if(preview.items.cbegin(), preview.items.cend(), PreviewValidation::isUsable));
    QList<PreviewItem> items;
    for (const OpenAIPreviewItem& item : PreviewValidation::validatedPreviewItems(preview.items, request))
        items.append(previewItem(item));
    Log::line(QStringLiteral("OpenAISmartAIClient decoded preview item count: ") + QString::number(items.size())
              + QStringLiteral(", model=") + model + QStringLiteral(", modelUsableValues=") + QString::number(usable));
    // At least 1 here, because validation has already thrown for a request without labels.
    const int expected = int(SmartFillPrompt::expectedLabels(request).value_or(QStringList()).size());
    return Attempt{SmartFillResult{request.id, request.mode, items, QDateTime::currentDateTimeUtc()}, usable, expected};
}

// With fewer than four labels only an entirely unusable answer is low: 0 of 3 is, 1 of 3 is not.
// Multiplying keeps the quarter exact: for 1 of 5, 4 < 5 holds, whereas the whole-number division
// 5 / 4 gives 1 and would let it pass.
bool OpenAISmartAIClient::isLowConfidence(const Attempt& attempt, const SmartFillRequest& request)
{
    if (!hasPromptSourceText(request))
        return false;
    // Below a quarter: 1 of 4 is enough, 1 of 5 is not.
    return attempt.usableModelValueCount == 0
        || (attempt.expectedItemCount >= 4 && attempt.usableModelValueCount * 4 < attempt.expectedItemCount);
}

QStringList OpenAISmartAIClient::requestSummary(const SmartFillRequest& request, const QUrl& proxyURL)
{
    QStringList lines{
        QStringLiteral("OpenAISmartAIClient request started: mode=") + rawValue(request.mode),
        QStringLiteral("OpenAISmartAIClient proxy URL: ") + LogText::address(proxyURL),
        QStringLiteral("OpenAISmartAIClient source count: ") + QString::number(request.sources.size()),
        targetContextSummary(request),
    };
    for (qsizetype i = 0; i < request.sources.size(); ++i) {
        const SmartSource& source = request.sources.at(i);
        // The three texts go into one arg call, which fills the markers in a single pass. With
        // chained calls, a "%3" inside a title would be replaced too.
        lines.append(QStringLiteral("OpenAISmartAIClient source %1: title=%2, rawTextChars=%3")
                         .arg(QString::number(i + 1), source.title, QString::number(GraphemeText::count(source.rawText))));
    }
    return lines;
}
