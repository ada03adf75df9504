#pragma once

#include "ScriptedAccountAPI.h"
#include "account/SmartAccountManager.h"
#include "secure/SecretServiceSecureStore.h"
#include "shortcuts/Shortcut.h"
#include "stores/AppSettings.h"
#include "stores/HistoryManager.h"
#include "system/PermissionManager.h"
#include "system/ShortcutManager.h"
#include "platform/storage/UserDefaults.h"
#include "settings/SettingsView.h"
#include "settings/account/SmartAccountSession.h"
#include "smartfill/bridge/GoogleSheetsContextStore.h"
#include "support/QtTestPrinters.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QJsonArray>
#include <QKeyEvent>
#include <gtest/gtest.h>
#include <memory>

namespace testsupport {

// One key as the window system delivers it: the shortcut override first, then the press.
struct TypedKey {
    Qt::Key qtKey;
    quint32 keysym;
    Qt::KeyboardModifiers modifiers;
    QString text;
};

inline void typeKey(QWidget& target, const TypedKey& key)
{
    QKeyEvent override(QEvent::ShortcutOverride, key.qtKey, key.modifiers, 0, key.keysym, 0, key.text);
    QApplication::sendEvent(&target, &override);
    if (override.isAccepted() && override.spontaneous())
        return;
    QKeyEvent press(QEvent::KeyPress, key.qtKey, key.modifiers, 0, key.keysym, 0, key.text);
    QApplication::sendEvent(&target, &press);
}

// The account side of the windows over the recording fakes: a held account client, the keyring store
// on the fake secret service, the session and its copy.
struct AccountTestBed {
    ScriptedAccountAPI api;
    SecretServiceSecureStore store;
    SmartAccountManager manager{store};
    SmartAccountSession session{manager};
    // Counts the copy's readings (one after every session notification).
    int readings = 0;
    QMetaObject::Connection counter = QObject::connect(&session, &SmartAccountSession::changed, [this] { ++readings; });

    // Stores a session as the sign-in window would, and waits until the copy has been read again.
    void signIn(const QString& email, const QString& token)
    {
        eventually([this] { return session.isLoaded(); });
        const int before = readings;
        QCoro::waitFor(session.saveSession(email, token));
        eventually([&] { return readings > before; });
    }
};

// A settings view over a settings store of its own in a fresh settings folder, with the recording fakes;
// closing the window, opening the sign-in window, sign-outs and opened addresses are counted.
class SettingsViewFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings.customShortcuts.clear();
    }
    void TearDown() override
    {
        view.reset();
        shortcuts.shutdown();
    }

    std::unique_ptr<SettingsView> makeView()
    {
        return std::make_unique<SettingsView>(SettingsView::Collaborators{
            settings, *history, shortcuts, sheetContext,
            [this] { ++installPagesOpened; }, [this] { ++closes; },
            AccountSectionModel::Collaborators{account.api, account.session, [this] { ++signInsOpened; },
                                               [this] { ++signOutsReported; },
                                               [this](const QUrl& url) { openedURLs.append(url); }}});
    }
    // Makes the view, shows it (which loads the draft) and registers the hot keys as at launch.
    void open()
    {
        view = makeView();
        view->show();
    }
    void storeQueue(int entries)
    {
        QJsonArray queue;
        for (int i = 0; i < entries; ++i)
            queue.append(QStringLiteral("entry %1").arg(i));
        platform::UserDefaults::standard().set(HistoryManager::storageKey, queue);
        history = std::make_unique<HistoryManager>();
    }
    std::optional<QJsonValue> stored(const char* key) const { return platform::UserDefaults::standard().value(key); }

    ScopedConfigDir config;
    FakeEnvironment env;
    LogCapture log;
    AccountTestBed account;
    std::unique_ptr<HistoryManager> history = std::make_unique<HistoryManager>();
    AppSettings settings;
    PermissionManager permissions;
    GoogleSheetsContextStore sheetContext{permissions};
    ShortcutManager shortcuts{settings, permissions};
    std::unique_ptr<SettingsView> view;
    int closes = 0;
    int installPagesOpened = 0;
    int signInsOpened = 0;
    int signOutsReported = 0;
    QList<QUrl> openedURLs;
};

} // namespace testsupport
