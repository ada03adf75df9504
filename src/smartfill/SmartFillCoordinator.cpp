/*
 * Runs a preview request in two steps, first through the hydrator and then through the AI client,
 * and builds the default client on one shared network manager. Errors from either step pass
 * through to whoever awaits the result.
 */
#include "smartfill/SmartFillCoordinator.h"

#include "common/DevConfig.h"
#include "platform/runtime/Log.h"
#include "smartfill/SmartSourceHydrator.h"
#include "smartfill/ai/OpenAISmartAIClient.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>

using platform::Log;

namespace {

// The program's one network access manager for the AI proxy. It belongs to the GUI thread whichever
// thread makes it.
QNetworkAccessManager& aiNetwork()
{
    // Made at the first call and never deleted.
    static QNetworkAccessManager* network = [] {
        auto* manager = new QNetworkAccessManager;
        // An object can only be moved away from the thread it currently lives in, so this is done
        // right after creation, by the creating thread.
        if (QCoreApplication::instance())
            manager->moveToThread(QCoreApplication::instance()->thread());
        return manager;
    }();
    return *network;
}

} // namespace

SmartFillCoordinator::SmartFillCoordinator(std::unique_ptr<SmartAIClient> aiClient, SmartSourceHydrator& hydrator)
    : aiClient_(std::move(aiClient))
    , hydrator_(hydrator)
{
}

std::unique_ptr<SmartAIClient> SmartFillCoordinator::makeDefaultClient(StoredTokenReader readStoredToken)
{
    Log::line(QStringLiteral("SmartAIClient mode: ") + rawValue(DevConfig::smartAIClientMode()));
    Log::line(QStringLiteral("SmartFillCoordinator using OpenAISmartAIClient"));
    return std::make_unique<OpenAISmartAIClient>(aiNetwork(), std::move(readStoredToken));
}

QCoro::Task<SmartFillResult> SmartFillCoordinator::generatePreview(SmartFillRequest request)
{
    // The request is logged before it is moved into the hydrator. The coordinator must outlive the
    // task, since aiClient_ is used after the first suspension.
    Log::line(QStringLiteral("SmartFillCoordinator received request: mode=") + rawValue(request.mode)
              + QStringLiteral(", sources=") + QString::number(request.sources.size()));
    Log::line(QStringLiteral("SmartFillCoordinator formatInstructions count=")
              + QString::number(request.formatInstructions.size()));
    SmartFillRequest refreshed = co_await hydrator_.hydrate(std::move(request));
    co_return co_await aiClient_->generatePreview(std::move(refreshed));
}
