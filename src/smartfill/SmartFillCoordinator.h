#pragma once

#include "account/SmartBearerToken.h"
#include "smartfill/ai/SmartAIClient.h"

#include <QCoro/QCoroTask>
#include <memory>

class SmartSourceHydrator;

// The one door through which the paste panel asks for preview values: it refreshes the request's URL
// sources and hands the request to the AI client it owns. Keeps no state between calls; several calls may
// run at once. Call on the GUI thread; nothing here blocks it.
class SmartFillCoordinator {
public:
    SmartFillCoordinator(std::unique_ptr<SmartAIClient> aiClient, SmartSourceHydrator& hydrator);

    // The AI client's result for the refreshed request; its errors reach the caller unchanged
    // (SmartAIClient lists them).
    QCoro::Task<SmartFillResult> generatePreview(SmartFillRequest request);

    SmartAIClient& aiClient() { return *aiClient_; }

    // The proxy client on the program's network access manager, with the token the reader gives.
    static std::unique_ptr<SmartAIClient> makeDefaultClient(StoredTokenReader readStoredToken);

private:
    std::unique_ptr<SmartAIClient> aiClient_;
    SmartSourceHydrator& hydrator_;
};
