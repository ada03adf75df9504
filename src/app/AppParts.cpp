/*
 * Builds the program's shared parts in stages and hands out references while keeping ownership.
 * The constructor makes the base parts, makeBridge and makeAccountParts add theirs when called,
 * and coordinator makes its part on first use. Accessors of base parts dereference directly, since
 * construction has already filled them; those of the bridge and the account group go through a
 * check that throws. Callbacks capture this and look up parts when they run, which lets an early
 * part use one that is made later. makeAccountParts has to come before the first call of
 * coordinator.
 */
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
#include "smartfill/SmartFormatInstructionStore.h"
#include "smartfill/SmartSourceHydrator.h"
#include "smartfill/bridge/GoogleSheetsBridgeInstaller.h"
#include "smartfill/bridge/GoogleSheetsContextStore.h"
#include "smartfill/bridge/LocalBridgeServer.h"
#include "snip/SnipManager.h"
#include "snippets/SnippetManager.h"
#include "sources/SmartSourceFetchCache.h"
#include "sources/SmartSourceManager.h"
#include "sources/SmartSourceTitleGenerator.h"
#include "sources/pages/PageWorkPool.h"
#include "sources/pages/URLContentFetcher.h"
#include "stores/AppSettings.h"
#include "stores/HistoryManager.h"
#include "system/PermissionManager.h"
#include "system/ShortcutManager.h"
#include "system/UpdateManager.h"

#include <QNetworkAccessManager>
#include <stdexcept>

namespace {

// A part of a later launch step, asked for before that step made it.
template<typename Part>
Part& made(const std::unique_ptr<Part>& part, const char* name)
{
    // The name only serves the message, as in "the bridge is asked for before the launch step that
    // makes it". Throwing here names the mistake, where dereferencing the null pointer would be
    // undefined behaviour.
    if (!part)
        throw std::logic_error(std::string(name) + " is asked for before the launch step that makes it");
    return *part;
}

} // namespace

// C++ initialises members in the order the class declares them, whatever the order of this list.
// The arguments dereference earlier members, such as *pasteManager_ for the executor, so moving a
// declaration in the header could pass on a pointer that is not yet set.
AppParts::AppParts()
    : permissions_(std::make_unique<PermissionManager>())
    , history_(std::make_unique<HistoryManager>())
    , snippets_(std::make_unique<SnippetManager>())
    , sources_(std::make_unique<SmartSourceManager>())
    , formats_(std::make_unique<SmartFormatInstructionStore>())
    , settings_(std::make_unique<AppSettings>())
    , updates_(std::make_unique<UpdateManager>())
    , descriptors_(std::make_unique<platform::DescriptorBudget>())
    , pages_(std::make_unique<PageWorkPool>(PageWorkPool::Options{}))
    , fetchCache_(std::make_unique<SmartSourceFetchCache>([this](QUrl url) {
        // The budget and the pool are looked up at each fetch. Both are declared above the cache,
        // so they exist before it and are destroyed after it.
        return URLContentFetcher::fetchSmartSource(url, *descriptors_, *pages_);
    }))
    , hydrator_(std::make_unique<SmartSourceHydrator>(*sources_, *fetchCache_))
    , sheetContext_(std::make_unique<GoogleSheetsContextStore>(*permissions_))
    , shortcuts_(std::make_unique<ShortcutManager>(*settings_, *permissions_))
    , pasteManager_(std::make_unique<PasteManager>(*permissions_))
    , pasteService_(std::make_unique<PasteService>(*pasteManager_))
    , executor_(std::make_unique<SmartFillExecutor>(*pasteManager_, *permissions_))
{
    // The Smart Sources as the capture paths add to them; a new source gets its AI title once the
    // account's parts stand.
    const auto sourceServices = [this] {
        // Called once for the snips and once for the action dispatcher, so both add sources by the
        // same route. titleGenerator_ is tested when a source is added, not when this callback is
        // made: it is null until makeAccountParts has run, and until then the callback does
        // nothing.
        return SmartSourceServices{*sources_, *fetchCache_, [this](const QUuid& id) {
                                       if (titleGenerator_)
                                           titleGenerator_->generateAndApplyTitle(id);
                                   }};
    };
    // Made in the body because both need the helper above. The snips come first, as the dispatcher
    // is given *snips_.
    snips_ = std::make_unique<SnipManager>(*history_, sourceServices(), *permissions_);
    actions_ = std::make_unique<ActionHandler>(
        ActionHandler::Collaborators{*permissions_, *pasteManager_, *history_, *snips_, sourceServices()});
}

// Defined here because the header only forward-declares the parts, and unique_ptr needs the
// complete type to delete its object.
AppParts::~AppParts() = default;

// This and the following plain accessors need no null check, as the constructor has made their
// parts. They are const yet return a modifiable reference, since a const unique_ptr does not make
// its object const.
PermissionManager& AppParts::permissions() const
{
    return *permissions_;
}

AppSettings& AppParts::settings() const
{
    return *settings_;
}

HistoryManager& AppParts::history() const
{
    return *history_;
}

SnippetManager& AppParts::snippets() const
{
    return *snippets_;
}

SmartSourceManager& AppParts::sources() const
{
    return *sources_;
}

SmartFormatInstructionStore& AppParts::formats() const
{
    return *formats_;
}

UpdateManager& AppParts::updates() const
{
    return *updates_;
}

platform::DescriptorBudget& AppParts::descriptors() const
{
    return *descriptors_;
}

PageWorkPool& AppParts::pages() const
{
    return *pages_;
}

SmartSourceFetchCache& AppParts::fetchCache() const
{
    return *fetchCache_;
}

GoogleSheetsContextStore& AppParts::sheetContext() const
{
    return *sheetContext_;
}

ShortcutManager& AppParts::shortcuts() const
{
    return *shortcuts_;
}

PasteManager& AppParts::pasteManager() const
{
    return *pasteManager_;
}

PasteService& AppParts::pasteService() const
{
    return *pasteService_;
}

SmartFillExecutor& AppParts::executor() const
{
    return *executor_;
}

SnipManager& AppParts::snips() const
{
    return *snips_;
}

ActionHandler& AppParts::actions() const
{
    return *actions_;
}

// A repeated call keeps the existing bridge, so references handed out earlier stay valid. Its
// options are built on the same context store that sheetContext returns.
void AppParts::makeBridge()
{
    if (!bridge_)
        bridge_ = std::make_unique<LocalBridgeServer>(LocalBridgeServer::defaultOptions(*sheetContext_), *descriptors_);
}

// Lets a caller ask without risking the exception that bridge throws when there is none.
bool AppParts::hasBridge() const
{
    return bridge_ != nullptr;
}

LocalBridgeServer& AppParts::bridge() const
{
    return made(bridge_, "the bridge");
}

// Makes the account group in dependency order: the manager before the session and the token
// reader, the client and session before the two windows.
void AppParts::makeAccountParts()
{
    // The manager is the first of the group to be made, so its presence marks a call that has
    // already run.
    if (accountManager_)
        return;
    accountManager_ = std::make_unique<SmartAccountManager>(makeSecureStore());
    accountClient_ = std::make_unique<SmartAccountAPIClient>();
    accountSession_ = std::make_unique<SmartAccountSession>(*accountManager_);
    titleNetwork_ = std::make_unique<QNetworkAccessManager>();
    // From here on the callback built in the constructor finds a generator, so sources added later
    // are given titles.
    titleGenerator_ = std::make_unique<SmartSourceTitleGenerator>(*sources_, *titleNetwork_,
                                                                  storedAccountTokenReader(*accountManager_));
    accountWindow_ = std::make_unique<SmartAccountWindowController>(*accountClient_, *accountSession_);
    // The settings window comes last because it takes the client and the session. Its sign-in
    // callback reads accountWindow_ when invoked, and that member is declared above this one and
    // so outlives it.
    settingsWindow_ = std::make_unique<SettingsWindowController>(SettingsView::Collaborators{
        *settings_, *history_, *shortcuts_, *sheetContext_, [] { GoogleSheetsBridgeInstaller::openInstallPage(); }, {},
        AccountSectionModel::Collaborators{*accountClient_, *accountSession_,
                                           [this] { accountWindow_->showWindow(); }, {},
                                           [](const QUrl& url) { platform::workspace().open(url); }}});
}

// This and the account accessors below throw std::logic_error until makeAccountParts has run.
SmartAccountManager& AppParts::accountManager() const
{
    return made(accountManager_, "the Smart account");
}

SmartAccountAPIClient& AppParts::accountClient() const
{
    return made(accountClient_, "the account client");
}

SmartAccountSession& AppParts::accountSession() const
{
    return made(accountSession_, "the account session");
}

SmartSourceTitleGenerator& AppParts::titleGenerator() const
{
    return made(titleGenerator_, "the title generator");
}

SmartAccountWindowController& AppParts::accountWindow() const
{
    return made(accountWindow_, "the sign-in window");
}

SettingsWindowController& AppParts::settingsWindow() const
{
    return made(settingsWindow_, "the settings window");
}

// Not const, because the first call creates the object; later calls return the same one. It goes
// through accountManager() and not the bare pointer, so a call before makeAccountParts throws
// while coordinator_ is still null, and a later call can succeed.
SmartFillCoordinator& AppParts::coordinator()
{
    if (!coordinator_)
        coordinator_ = std::make_unique<SmartFillCoordinator>(
            SmartFillCoordinator::makeDefaultClient(storedAccountTokenReader(accountManager())), *hydrator_);
    return *coordinator_;
}
