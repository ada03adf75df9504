#pragma once

#include "settings/widgets/SettingsCard.h"

#include <functional>

class GoogleSheetsContextStore;
class QPushButton;

// The Google Sheets card: whether the bridge holds a sheet context from the browser extension
// ("Connected", however old it is) and the button that opens the extension's store page. The state is
// read from the store each time the card is drawn; the card does not watch the store.
class GoogleSheetsBridgeCard : public SettingsCard {
    Q_OBJECT

public:
    explicit GoogleSheetsBridgeCard(const GoogleSheetsContextStore& store, QWidget* parent = nullptr);

    // "Connected" or "Not Connected", as the card draws it now.
    QString statusText() const;

    std::function<void()> onConnect;
    QPushButton* connectButton = nullptr;

private:
    const GoogleSheetsContextStore& store_;
};
