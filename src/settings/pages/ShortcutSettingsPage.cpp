/*
 * Builds the page as a column of headed cards, two with editable rows and one with a fixed key
 * cap. Each editable row is wired to the page by lambdas: a recorded or reset combination goes out
 * through onShortcutChanged together with its action, while the start or end of a recording leads
 * to recordingChanged. That method sums up all rows in rows_ and tells the owner only when the
 * page as a whole starts or stops recording. The draft is read once, while the rows are made.
 */
#include "settings/pages/ShortcutSettingsPage.h"

#include "shortcuts/ShortcutRecorderView.h"
#include "settings/widgets/RoundedPanel.h"
#include "settings/widgets/SettingsCard.h"
#include "settings/widgets/SettingsDivider.h"
#include "settings/SettingsDraft.h"
#include "settings/widgets/SettingsStyle.h"
#include "settings/pages/ShortcutRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// A card's header: a title over a detail line.
QVBoxLayout* cardHeader(const QString& title, const QString& detail)
{
    auto* header = new QVBoxLayout;
    header->setSpacing(2);
    header->setContentsMargins(2, 0, 2, 0);
    header->addWidget(SettingsStyle::label(title, 12, QFont::DemiBold));
    header->addWidget(SettingsStyle::label(detail, 11, QFont::Normal, SettingsStyle::secondary()));
    return header;
}

// Adding the card to the layout makes the block its parent, so deleting the block deletes the card
// too.
QWidget* headedCard(const QString& title, const QString& detail, QWidget* card)
{
    auto* block = new QWidget;
    auto* stack = new QVBoxLayout(block);
    stack->setSpacing(8);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addLayout(cardHeader(title, detail));
    stack->addWidget(card);
    return block;
}

// A label and a key cap showing a combination that cannot be changed.
QWidget* fixedShortcutRow(const QString& label, const QString& keyText)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setSpacing(16);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(SettingsStyle::label(label, 13), 1);

    auto* cap = new RoundedPanel(6, SettingsStyle::primary(0.04));
    cap->setOutline(SettingsStyle::primary(0.08), 1);
    auto* capLayout = new QHBoxLayout(cap);
    capLayout->setContentsMargins(10, 6, 10, 6);
    QLabel* key = SettingsStyle::label(keyText, 13, QFont::Medium, SettingsStyle::secondary());
    key->setFont(SettingsStyle::monospacedFont(13, QFont::Medium));
    key->setMinimumWidth(80);
    key->setAlignment(Qt::AlignCenter);
    capLayout->addWidget(key);
    layout->addWidget(cap);
    return row;
}

} // namespace

ShortcutSettingsPage::ShortcutSettingsPage(const SettingsDraft& draft, QWidget* parent)
    : QWidget(parent)
{
    auto* stack = new QVBoxLayout(this);
    stack->setSpacing(16);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(makeShortcutCard(QStringLiteral("Global Shortcuts"), QStringLiteral("Work even when another app is active."),
                                      ShortcutActions::globalActions(), draft));
    stack->addWidget(makeShortcutCard(QStringLiteral("Panel Shortcuts"),
                                      QStringLiteral("Work only while the Vendrigal panel is open."),
                                      ShortcutActions::panelActions(), draft));
    stack->addWidget(makeFixedControlsCard());
}

ShortcutSettingsPage::~ShortcutSettingsPage()
{
    // The order matters. Stopping comes first, while the callbacks are still attached, so the end
    // of a recording reaches the owner. They are then cleared because the rows are child widgets,
    // which the QWidget base destructor deletes after this class's members are gone; a recorder
    // reporting that late would run recordingChanged on a dead page.
    stopRecording();
    for (ShortcutRow* row : rows_)
        row->recorder->onRecordingChanged = {};
}

QWidget* ShortcutSettingsPage::makeShortcutCard(const QString& title, const QString& detail,
                                                const QList<ShortcutAction>& actions, const SettingsDraft& draft)
{
    auto* card = new SettingsCard;
    for (ShortcutAction action : actions) {
        auto* row = new ShortcutRow(action, draft.shortcut(action));
        row->onShortcutChanged = [this, action](const Shortcut& shortcut) {
            if (onShortcutChanged)
                onShortcutChanged(action, shortcut);
        };
        // The row does not change its own display on a reset, so the default is put into it here
        // and then reported just like a recorded combination.
        row->onReset = [this, row, action] {
            row->setShortcut(defaultShortcut(action));
            if (onShortcutChanged)
                onShortcutChanged(action, defaultShortcut(action));
        };
        row->recorder->onRecordingChanged = [this](bool) { recordingChanged(); };
        rows_.append(row);
        card->content()->addWidget(row);
        // Dividers go between rows only, so three actions get two. The last row is recognised by
        // its value, which relies on the list naming that action once.
        if (action != actions.last())
            card->content()->addWidget(new SettingsDivider(Qt::Horizontal, 0.5, 30));
    }
    return headedCard(title, detail, card);
}

QWidget* ShortcutSettingsPage::makeFixedControlsCard()
{
    auto* card = new SettingsCard;
    // The panel saves a queue item as a snippet with Ctrl+S.
    card->content()->addWidget(fixedShortcutRow(QStringLiteral("Save Queue Item as Snippet"),
                                                Shortcut(Qt::CTRL | Qt::Key_S).displayString()));
    return headedCard(QStringLiteral("Fixed Panel Controls"), QStringLiteral("Built-in controls that are not global shortcuts."),
                      card);
}

// Gives nullptr for an action that has no row on the page.
ShortcutRow* ShortcutSettingsPage::row(ShortcutAction action) const
{
    for (ShortcutRow* row : rows_)
        if (row->action() == action)
            return row;
    return nullptr;
}

void ShortcutSettingsPage::stopRecording()
{
    for (ShortcutRow* row : rows_)
        row->recorder->stopRecording();
}

// Counts the recording rows afresh instead of trusting the reported flag, as one row may stop
// while another still records. If a second row starts before the first stops, the count goes 1, 2,
// 1 and the owner hears nothing; if the first stops beforehand, it goes 1, 0, 1 and the owner
// hears false, then true.
void ShortcutSettingsPage::recordingChanged()
{
    int recording = 0;
    for (ShortcutRow* row : rows_)
        recording += row->recorder->isRecording() ? 1 : 0;
    const bool wasRecording = recordingRows_ > 0;
    // Stored before the callback runs, so a recording change caused by the callback is compared
    // with the current count.
    recordingRows_ = recording;
    if (wasRecording != (recording > 0) && onRecordingChanged)
        onRecordingChanged(recording > 0);
}
