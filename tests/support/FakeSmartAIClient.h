#pragma once

#include "smartfill/ai/SmartAIClient.h"

#include <QList>
#include <functional>

namespace testsupport {

// An AI client for tests of its callers: records every request and answers with `respond`, which may
// wait (co_await) or throw. Without `respond` it answers every request with an empty result of its own.
class FakeSmartAIClient final : public SmartAIClient {
public:
    using Respond = std::function<QCoro::Task<SmartFillResult>(SmartFillRequest)>;

    QCoro::Task<SmartFillResult> generatePreview(SmartFillRequest request) override
    {
        requests.append(request);
        if (respond)
            co_return co_await respond(std::move(request));
        co_return SmartFillResult{request.id, request.mode, {}, request.createdAt};
    }

    Respond respond;
    QList<SmartFillRequest> requests;
};

} // namespace testsupport
