#pragma once

#include <memory>

class ActionHandler;
class GoogleSheetsContextStore;
class HistoryManager;
class LocalBridgeServer;
class PageWorkPool;
class PasteManager;
class PasteService;
class PermissionManager;
class QNetworkAccessManager;
class SettingsWindowController;
class ShortcutManager;
class SmartAccountAPIClient;
class SmartAccountManager;
class SmartAccountSession;
class SmartAccountWindowController;
class SmartFillCoordinator;
class SmartFillExecutor;
class SmartFormatInstructionStore;
class SmartSourceFetchCache;
class SmartSourceHydrator;
class SmartSourceManager;
class SmartSourceTitleGenerator;
class AppSettings;
class SnipManager;
class SnippetManager;
class UpdateManager;

namespace platform {
class DescriptorBudget;
}

// The program's long-lived parts below its windows, one of each, owned here and handed to each other
// through their constructors: no part fetches another. Each is made after the parts it uses and
// destroyed before them, in the reverse order of the members below.
//
// Three groups are made by a later step of the launch, whose log lines they print: the browser
// extension's bridge by the launch itself, the Smart account's parts (the keyring is opened then) when the
// main workflow starts, and the Smart Fill previewer at the first preview. Asking for one of them before
// its step is a fault of the caller and throws.
class AppParts {
public:
    AppParts();
    ~AppParts();
    AppParts(const AppParts&) = delete;
    AppParts& operator=(const AppParts&) = delete;

    // The permission monitor, the stores over the settings files and the updater.
    PermissionManager& permissions() const;
    AppSettings& settings() const;
    HistoryManager& history() const;
    SnippetManager& snippets() const;
    SmartSourceManager& sources() const;
    SmartFormatInstructionStore& formats() const;
    UpdateManager& updates() const;

    // The file descriptors that page fetches and the bridge's connections share, above what the
    // program keeps for itself; the threads that read fetched pages; the fetches of captured pages, one in
    // flight per address.
    platform::DescriptorBudget& descriptors() const;
    PageWorkPool& pages() const;
    SmartSourceFetchCache& fetchCache() const;

    // The latest sheet context the bridge handed over.
    GoogleSheetsContextStore& sheetContext() const;
    // The global hot keys.
    ShortcutManager& shortcuts() const;
    // The simulated keys with the clipboard watch, the pastes of a text into an application, and the fills
    // that type Smart Fill values.
    PasteManager& pasteManager() const;
    PasteService& pasteService() const;
    SmartFillExecutor& executor() const;
    // The screen snips, and the dispatcher of the shortcut actions that starts them.
    SnipManager& snips() const;
    ActionHandler& actions() const;

    // The browser extension's bridge, made by the launch.
    void makeBridge();
    bool hasBridge() const;
    LocalBridgeServer& bridge() const;

    // The Smart account (the stored session with its token in the secure store, the account service's
    // client, the windows' copy of the session), the AI titles of new Smart Sources, and the sign-in and
    // settings windows, each made hidden: made when the main workflow starts.
    void makeAccountParts();
    SmartAccountManager& accountManager() const;
    SmartAccountAPIClient& accountClient() const;
    SmartAccountSession& accountSession() const;
    SmartSourceTitleGenerator& titleGenerator() const;
    SmartAccountWindowController& accountWindow() const;
    SettingsWindowController& settingsWindow() const;

    // The Smart Fill previews with the one AI client, made at the first preview (it logs which client
    // it uses then).
    SmartFillCoordinator& coordinator();

private:
    // Declared in the order they are made: each uses only those above it.
    std::unique_ptr<PermissionManager> permissions_;
    std::unique_ptr<HistoryManager> history_;
    std::unique_ptr<SnippetManager> snippets_;
    std::unique_ptr<SmartSourceManager> sources_;
    std::unique_ptr<SmartFormatInstructionStore> formats_;
    std::unique_ptr<AppSettings> settings_;
    std::unique_ptr<UpdateManager> updates_;
    std::unique_ptr<platform::DescriptorBudget> descriptors_;
    std::unique_ptr<PageWorkPool> pages_;
    std::unique_ptr<SmartSourceFetchCache> fetchCache_;
    std::unique_ptr<SmartSourceHydrator> hydrator_;
    std::unique_ptr<GoogleSheetsContextStore> sheetContext_;
    std::unique_ptr<ShortcutManager> shortcuts_;
    std::unique_ptr<PasteManager> pasteManager_;
    std::unique_ptr<PasteService> pasteService_;
    std::unique_ptr<SmartFillExecutor> executor_;
    std::unique_ptr<SnipManager> snips_;
    std::unique_ptr<ActionHandler> actions_;

    std::unique_ptr<LocalBridgeServer> bridge_;

    std::unique_ptr<SmartAccountManager> accountManager_;
    std::unique_ptr<SmartAccountAPIClient> accountClient_;
    std::unique_ptr<SmartAccountSession> accountSession_;
    std::unique_ptr<QNetworkAccessManager> titleNetwork_;
    std::unique_ptr<SmartSourceTitleGenerator> titleGenerator_;
    std::unique_ptr<SmartAccountWindowController> accountWindow_;
    std::unique_ptr<SettingsWindowController> settingsWindow_;

    std::unique_ptr<SmartFillCoordinator> coordinator_;
};
