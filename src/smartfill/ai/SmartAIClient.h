#pragma once

#include "smartfill/model/SmartFillRequest.h"
#include "smartfill/model/SmartFillResult.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <exception>

// The AI side of Smart Fill as its callers see it: one request in, its preview values out. The paste
// panel's tests put a fake behind it.
class SmartAIClient {
public:
    virtual ~SmartAIClient() = default;

    // The preview values of the request: `requestID` and `mode` are the request's, the items follow its
    // expected labels. Runs on the calling thread's event loop and never blocks it; several calls may run
    // at once. Throws SmartAIClientError (authorization, subscription, proxy status, reply shape),
    // SmartFillUXError (no labels to fill), SmartServiceTransportError (no answer, time-out) or
    // SmartServiceDecodingError (a reply that does not decode); DescribedError::text writes any of them
    // for a log line.
    virtual QCoro::Task<SmartFillResult> generatePreview(SmartFillRequest request) = 0;

    // The few words the user reads for such an error: sign in, subscription, sheet not connected, no
    // values, else "Smart Fill Failed". The details belong in the log.
    static QString userText(const std::exception_ptr& error);
};
