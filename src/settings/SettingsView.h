#pragma once

#include "settings/account/AccountSectionModel.h"
#include "settings/SettingsDraft.h"
#include "settings/SettingsSection.h"
#include "settings/widgets/VisualEffectView.h"

#include <QList>
#include <QPointer>
#include <functional>
#include <optional>

class AccountCard;
class AppSettings;
class BillingCard;
class GoogleSheetsContextStore;
class GoogleSheetsBridgeCard;
class HistoryManager;
class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QueueSettingsCard;
class SettingsHero;
class SettingsSidebarRow;
class ShortcutManager;
class ShortcutSettingsPage;

// The settings window's content: a sidebar with a search field and the section list, the selected
// section's page, and a save bar. Queue and shortcut edits live in a draft that reaches the stored
// settings only through Save, after the shortcuts pass validation; Cancel throws the draft away. The
// draft is reloaded each time the view comes on screen.
class SettingsView : public VisualEffectView {
    Q_OBJECT

public:
    struct Collaborators {
        AppSettings& settings;
        HistoryManager& history;
        ShortcutManager& shortcuts;
        const GoogleSheetsContextStore& sheetContext;
        // Opens the browser extension's store page.
        std::function<void()> openSheetsInstallPage;
        // Closes the settings window (Cancel, Escape, a successful Save).
        std::function<void()> closeWindow;
        // The Account and Billing sections' collaborators.
        AccountSectionModel::Collaborators account;
    };

    explicit SettingsView(Collaborators collaborators, QWidget* parent = nullptr);
    ~SettingsView() override;

    const SettingsDraft& draft() const { return draft_; }
    SettingsSection selectedSection() const { return selectedSection_; }
    // The message of the save bar: a refused shortcut, or hot keys that could not be registered.
    const std::optional<QString>& error() const { return error_; }
    QString settingsSearch() const;

    // The sections the sidebar lists for the search text.
    QList<SettingsSection> visibleSections() const;
    // Whether the draft differs from the stored settings.
    bool hasPendingChanges() const;

    void reloadDraftSettings();
    // Validates, stores, trims the queue, registers the hot keys and closes. A refused shortcut, or a
    // hot key that could not be registered, is shown in the save bar and the window stays open.
    void saveChanges();
    void cancel();
    // The sidebar's action.
    void selectSection(SettingsSection section);
    void setSettingsSearch(const QString& text);
    // A recorded shortcut, or a row's reset (the action's default): clears the message.
    void updateShortcut(const Shortcut& shortcut, ShortcutAction action);
    // The queue card's controls; they leave the message alone.
    void setHistoryLimit(int limit);
    void setHistoryLimitUnlimited(bool unlimited);
    void setDeletePastedQueueItems(bool enabled);

    // The selected section's page and, when it is shown, its card or page.
    QWidget* page() const;
    QueueSettingsCard* queueCard() const;
    ShortcutSettingsPage* shortcutPage() const;
    GoogleSheetsBridgeCard* sheetsCard() const;
    AccountCard* accountCard() const;
    BillingCard* billingCard() const;
    AccountSectionModel& accountModel() { return accountModel_; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Tests read the window's parts through their probe.
    friend class SettingsViewProbe;

    QWidget* makeSidebar();
    QWidget* makeSearchField();
    QWidget* makeAppHeader();
    QWidget* makeContentColumn();
    QWidget* makeToolbar();
    QWidget* makeSaveBar();
    QWidget* makePage();
    void rebuildSidebar();
    void rebuildPage();
    void refresh();
    void showError(const std::optional<QString>& message);

    Collaborators collaborators_;
    AccountSectionModel accountModel_;
    SettingsDraft draft_;
    SettingsSection selectedSection_ = SettingsSection::queue;
    std::optional<QString> error_;

    QLineEdit* searchField_ = nullptr;
    QToolButton* clearSearchButton_ = nullptr;
    QLabel* noResultsLabel_ = nullptr;
    SettingsHero* hero_ = nullptr;
    QWidget* errorCapsule_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QBoxLayout* sectionList_ = nullptr;
    QList<SettingsSidebarRow*> sidebarRows_;
    QList<SettingsSection> listedSections_;
    std::optional<SettingsSection> listedSelection_;
    QBoxLayout* pageStack_ = nullptr;
    QPointer<QWidget> page_;
    QPointer<QueueSettingsCard> queueCard_;
    QPointer<ShortcutSettingsPage> shortcutPage_;
    QPointer<GoogleSheetsBridgeCard> sheetsCard_;
    QPointer<AccountCard> accountCard_;
    QPointer<BillingCard> billingCard_;
};
