#pragma once

#include "app/shortcuts/Shortcut.h"
#include "app/stores/AppSettings.h"
#include "app/stores/HistoryManager.h"
#include "app/system/ShortcutManager.h"
#include "platform/UserDefaults.h"
#include "settings/SettingsView.h"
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

// A settings view over the shared settings store in a fresh settings folder, with the recording fakes;
// closing the window is counted.
class SettingsViewFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppSettings::shared().customShortcuts.clear();
        GoogleSheetsContextStore::shared().latestContext.reset();
    }
    void TearDown() override
    {
        view.reset();
        ShortcutManager::shared().shutdown();
        AppSettings::shared().customShortcuts.clear();
        GoogleSheetsContextStore::shared().latestContext.reset();
    }

    std::unique_ptr<SettingsView> makeView()
    {
        return std::make_unique<SettingsView>(SettingsView::Collaborators{
            AppSettings::shared(), *history, ShortcutManager::shared(), GoogleSheetsContextStore::shared(),
            [this] { ++installPagesOpened; }, [this] { ++closes; }});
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
    std::unique_ptr<HistoryManager> history = std::make_unique<HistoryManager>();
    std::unique_ptr<SettingsView> view;
    int closes = 0;
    int installPagesOpened = 0;
};

} // namespace testsupport
