#include "app/AppParts.h"

#include "account/SmartAccountAPIClient.h"
#include "account/SmartAccountManager.h"
#include "account/SmartBearerToken.h"
#include "app/actions/ActionHandler.h"
#include "paste/PasteManager.h"
#include "paste/PasteService.h"
#include "platform/Workspace.h"
#include "platform/runtime/DescriptorBudget.h"
#include "secure/SecureStore.h"
#include "settings/SettingsWindowController.h"
#include "settings/account/SmartAccountSession.h"
#include "settings/signin/SmartAccountWindowController.h"
#include "smartfill/SmartFillCoordinator.h"
#include "smartfill/SmartFillExecutor.h"
#include "smartfill/SmartSourceHydrator.h"
#include "smartfill/bridge/GoogleSheetsBridgeInstaller.h"
#include "smartfill/bridge/GoogleSheetsContextStore.h"
#include "smartfill/bridge/LocalBridgeServer.h"
#include "snip/SnipManager.h"
#include "sources/SmartSourceFetchCache.h"
#include "sources/SmartSourceManager.h"
#include "sources/SmartSourceTitleGenerator.h"
#include "sources/pages/URLContentFetcher.h"
#include "stores/AppSettings.h"
#include "stores/HistoryManager.h"
#include "system/PermissionManager.h"
#include "system/ShortcutManager.h"

#include <QNetworkAccessManager>

namespace {

// The Smart Sources as the capture paths add to them; the title generator is made for the first title.
SmartSourceServices smartSourceServices()
{
    return {SmartSourceManager::shared(), AppParts::fetchCache(),
            [](const QUuid& id) { AppParts::titleGenerator().generateAndApplyTitle(id); }};
}

} // namespace

ShortcutManager& AppParts::shortcuts()
{
    static ShortcutManager instance(AppSettings::shared(), PermissionManager::shared());
    return instance;
}

PasteManager& AppParts::pasteManager()
{
    static PasteManager instance(PermissionManager::shared());
    return instance;
}

PasteService& AppParts::pasteService()
{
    static PasteService instance(pasteManager());
    return instance;
}

ActionHandler& AppParts::actions()
{
    static ActionHandler instance({PermissionManager::shared(), pasteManager(), HistoryManager::shared(), snips(),
                                   smartSourceServices()});
    return instance;
}

SnipManager& AppParts::snips()
{
    static SnipManager instance(HistoryManager::shared(), smartSourceServices(), PermissionManager::shared());
    return instance;
}

platform::DescriptorBudget& AppParts::descriptors()
{
    static platform::DescriptorBudget instance;
    return instance;
}

SmartSourceFetchCache& AppParts::fetchCache()
{
    static SmartSourceFetchCache instance([](QUrl url) { return URLContentFetcher::fetchSmartSource(url, descriptors()); });
    return instance;
}

SmartSourceTitleGenerator& AppParts::titleGenerator()
{
    // Its network access is made with it and kept as long.
    static auto* network = new QNetworkAccessManager;
    static auto* instance = new SmartSourceTitleGenerator(SmartSourceManager::shared(), *network,
                                                          storedAccountTokenReader(accountManager()));
    return *instance;
}

SmartFillCoordinator& AppParts::coordinator()
{
    static SmartSourceHydrator hydrator(SmartSourceManager::shared(), fetchCache());
    static SmartFillCoordinator instance(
        SmartFillCoordinator::makeDefaultClient(storedAccountTokenReader(accountManager())), hydrator);
    return instance;
}

SmartFillExecutor& AppParts::executor()
{
    static SmartFillExecutor instance(pasteManager(), PermissionManager::shared());
    return instance;
}

LocalBridgeServer& AppParts::bridge()
{
    static LocalBridgeServer instance(LocalBridgeServer::defaultOptions(sheetContext()), descriptors());
    return instance;
}

GoogleSheetsContextStore& AppParts::sheetContext()
{
    static GoogleSheetsContextStore instance(PermissionManager::shared());
    return instance;
}

SmartAccountManager& AppParts::accountManager()
{
    static auto* instance = new SmartAccountManager(makeSecureStore());
    return *instance;
}

SmartAccountAPIClient& AppParts::accountClient()
{
    static auto* instance = new SmartAccountAPIClient();
    return *instance;
}

SmartAccountSession& AppParts::accountSession()
{
    static auto* instance = new SmartAccountSession(accountManager());
    return *instance;
}

SmartAccountWindowController& AppParts::accountWindow()
{
    static auto* instance = new SmartAccountWindowController(accountClient(), accountSession());
    return *instance;
}

SettingsWindowController& AppParts::settingsWindow()
{
    static auto* instance = new SettingsWindowController(SettingsView::Collaborators{
        AppSettings::shared(), HistoryManager::shared(), shortcuts(), sheetContext(),
        [] { GoogleSheetsBridgeInstaller::openInstallPage(); }, {},
        AccountSectionModel::Collaborators{accountClient(), accountSession(), [] { accountWindow().showWindow(); }, {},
                                           [](const QUrl& url) { platform::workspace().open(url); }}});
    return *instance;
}
