#pragma once

#include "paste/PasteManager.h"

#include <QList>
#include <QString>
#include <optional>

// Puts a text into an application: the text goes to the clipboard, the application is activated 50 ms
// later and receives Ctrl+V 50 ms after that. The text stays on the clipboard.
//
// Inserts run one after another, and every paste pastes its own text: an insert asked for while another
// is on its way starts after that one's Ctrl+V, and writes its text once the target has read the earlier
// one (or a second after the Ctrl+V, when it never does).
class PasteService {
public:
    explicit PasteService(PasteManager& pasteManager);

    void insert(const QString& text, const std::optional<platform::RunningApp>& targetApp);

private:
    struct Request {
        QString text;
        std::optional<platform::RunningApp> targetApp;
    };

    void startNext();
    void paste(const Request& request);

    PasteManager& pasteManager;
    QList<Request> waiting_;
    bool inFlight_ = false;
};
