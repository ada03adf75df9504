#pragma once

class ActionHandler;
class GoogleSheetsContextStore;
class LocalBridgeServer;
class PasteManager;
class PasteService;
class SettingsWindowController;
class ShortcutManager;
class SmartAccountAPIClient;
class SmartAccountManager;
class SmartAccountSession;
class SmartAccountWindowController;
class SmartFillCoordinator;
class SmartFillExecutor;
class SmartSourceFetchCache;
class SmartSourceTitleGenerator;
class SnipManager;

namespace platform {
class DescriptorBudget;
}

// The program's long-lived parts that are built from other parts: one of each per process, made on first
// use with the parts it works with and kept until the program ends. Only the composition root reaches
// them here, and it hands every part what it uses; no part fetches another.
//
// Which parts keep a shared() of their own: those that need no other part and of which the process must
// hold exactly one (the stores over a settings file, the permission monitor, the updater). The composition root and the tests reach them through it; below the root nothing calls it.
class AppParts {
public:
    AppParts() = delete;

    // The global hot keys.
    static ShortcutManager& shortcuts();
    // The simulated keys with the clipboard watch, and the pastes of a text into an application.
    static PasteManager& pasteManager();
    static PasteService& pasteService();
    // The dispatcher of the shortcut actions, and the screen snips it starts.
    static ActionHandler& actions();
    static SnipManager& snips();
    // The file descriptors that page fetches and the bridge's connections share, above what the
    // program keeps for itself.
    static platform::DescriptorBudget& descriptors();
    // The fetches of captured pages, one in flight per address.
    static SmartSourceFetchCache& fetchCache();
    // The AI titles of new Smart Sources.
    static SmartSourceTitleGenerator& titleGenerator();
    // The Smart Fill previews, with the one AI client, and the fills that type their values.
    static SmartFillCoordinator& coordinator();
    static SmartFillExecutor& executor();
    // The browser extension's bridge, and the latest sheet context it handed over.
    static LocalBridgeServer& bridge();
    static GoogleSheetsContextStore& sheetContext();

    // The Smart account: the stored session with its token in the secure store, the account service's
    // client, and the windows' copy of the session.
    static SmartAccountManager& accountManager();
    static SmartAccountAPIClient& accountClient();
    static SmartAccountSession& accountSession();
    // The sign-in window and the settings window, each made hidden.
    static SmartAccountWindowController& accountWindow();
    static SettingsWindowController& settingsWindow();
};
