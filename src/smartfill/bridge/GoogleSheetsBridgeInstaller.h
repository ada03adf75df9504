#pragma once

#include <QString>
#include <QUrl>

// Opens the store page of the browser extension that connects Google Sheets to the local bridge.
class GoogleSheetsBridgeInstaller {
public:
    GoogleSheetsBridgeInstaller() = delete;

    // The user default that overrides the built-in store address.
    static constexpr const char* storeURLKey = "GoogleSheetsExtensionStoreURL";
    static constexpr const char* builtInStoreURL = "https://chromewebstore.google.com/search/Vendrigal";

    // The store page, read once on first use (see readStoreURL).
    static const QUrl& chromeWebStoreURL();
    // The user default when it holds an absolute http or https address, else the built-in address.
    static QUrl readStoreURL();
    // Opens the store page in Chrome when it is installed, else in the default browser.
    static void openInstallPage();
};
