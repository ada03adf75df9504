#pragma once

#include "account/SmartBearerToken.h"
#include "account/SmartChatRequest.h"
#include "account/SmartServiceTransport.h"
#include "smartfill/ai/SmartAIClient.h"

#include <QUrl>
#include <chrono>
#include <exception>

class QNetworkAccessManager;

// Asks the maker's AI proxy (chat completions in the OpenAI wire format) for the preview values of a
// request: first the primary model, and once the fallback model when the first answer is unusable or its
// request failed for a reason a retry can help. Holds nothing that changes; the token is chosen afresh
// for every call and never logged. The prompt and the checking of an answer, which read whole pages, run
// on worker threads; the network wait runs on the calling thread's event loop.
class OpenAISmartAIClient final : public SmartAIClient {
public:
    static constexpr const char* primaryModel = "gpt-4o-mini";
    static constexpr const char* fallbackModel = "gpt-5-mini";
    static constexpr std::chrono::milliseconds requestTimeout{60000};

    // Resolves the proxy address now (SmartServiceEndpoints::proxyURL); sends nothing. `network` must
    // outlive the client and belong to the thread that calls generatePreview.
    OpenAISmartAIClient(QNetworkAccessManager& network, StoredTokenReader readStoredToken,
                        std::chrono::milliseconds timeout = requestTimeout);

    QUrl proxyURL() const { return proxyURL_; }

    QCoro::Task<SmartFillResult> generatePreview(SmartFillRequest request) override;

    // The chat body for one model: no temperature for the "gpt-5" models, 0.1 for the others.
    static SmartChatRequest makeChatRequestBody(const SmartFillRequest& request, const QString& model);
    // Whether a source the prompt carries has raw text (column: any source; cell and row: the selected one).
    static bool hasPromptSourceText(const SmartFillRequest& request);
    // Whether the fallback model is asked after this failure: not after authorization or subscription
    // refusals or a missing sheet context.
    static bool shouldAttemptFallback(const std::exception_ptr& error);

private:
    struct Attempt {
        SmartFillResult result;
        int usableModelValueCount = 0;
        int expectedItemCount = 0;
    };

    // One model's attempt: its result, or what it threw.
    struct Outcome {
        std::optional<Attempt> attempt;
        std::exception_ptr error;
    };

    QCoro::Task<Attempt> performPreviewRequest(SmartFillRequest request, QString model, SmartBearerToken token);
    QCoro::Task<Outcome> ask(SmartFillRequest request, QString model, SmartBearerToken token);
    static Attempt attemptFromReply(const SmartFillRequest& request, const QString& model, const QByteArray& body);
    [[noreturn]] static void throwStatusError(const SmartServiceResponse& response, const QString& token);
    static bool isLowConfidence(const Attempt& attempt, const SmartFillRequest& request);
    // The request's opening log lines; they count the characters of every source.
    static QStringList requestSummary(const SmartFillRequest& request, const QUrl& proxyURL);

    QNetworkAccessManager& network_;
    StoredTokenReader readStoredToken_;
    std::chrono::milliseconds timeout_;
    QUrl proxyURL_;
};
