/*
 * Lets a test run the window against a real controller, while what the window asks of the rest of
 * the program is only written down. Each requested action adds one line to calls; a cancel also
 * closes the session, and a preview request also opens it and starts the preview. Once attach()
 * has run, the controller's updated signal carries new states back to the window. The public
 * fields choose what the host's queries answer.
 */
#pragma once

// A panel host for the window's tests: a real session controller on private stores, and a journal of
// what the window asked the host to do.

#include "PanelFixtures.h"
#include "panel/session/CandidatePanelHost.h"
#include "panel/session/CandidateRows.h"
#include "panel/session/CandidateSessionController.h"
#include "panel/window/CandidateWindow.h"

#include <QStringList>

namespace panelfixtures {

class FakePanelHost final : public CandidatePanelHost {
public:
    explicit FakePanelHost(Stores& stores)
        : stores_(stores)
        , controller_(*stores.history, *stores.snippets, *stores.sources, stores.smartFill())
    {
    }

    // Renders every published state at once, as the program does a moment later.
    void attach(CandidateWindow& window)
    {
        // The host is set before the connection is made, so no state reaches the window without
        // one. The window is also the connection's context: the connection ends with it, and the
        // captured reference is not used afterwards.
        window.setHost(this);
        QObject::connect(&controller_, &CandidateSessionController::updated, &window,
                         [&window](const CandidatePopupState& state) { window.update(state); });
    }

    CandidateSessionController& controller() override { return controller_; }
    std::optional<platform::RunningApp> previousActiveApp() const override { return host; }
    void cancelCandidateMode() override
    {
        calls << "cancel";
        controller_.close();
    }
    // Only noted: unlike a cancel, this leaves the session open.
    void confirmAndInsert() override { calls << "confirm"; }
    void selectCandidateWithHighlight(int index) override { calls << QStringLiteral("digit %1").arg(index); }
    void pasteCandidateWithHighlight(int index) override { calls << QStringLiteral("click %1").arg(index); }
    void showSnippetEditor(const QString& text) override { calls << "snippet editor " + text; }
    void showFeedback(int count) override { calls << QStringLiteral("feedback %1").arg(count); }
    void showFeedbackMessage(const QString& message) override { calls << "message " + message; }
    void showSmartFeedbackMessage(const QString& message) override { calls << "smart message " + message; }
    // Opens the panel on the sources and asks for the preview, as the program's host does.
    void presentSmartPreview(SmartFillMode mode, const SmartSource& source,
                             const std::optional<platform::RunningApp>& targetApp) override
    {
        calls << "present " + rawValue(mode) + " " + source.title;
        // The rows are opened first, then the preview is requested; that request stays pending
        // until the test answers the fake coordinator.
        controller_.open(PopupMode::smartSource, CandidateRows::sourceRows(stores_.sources->sources));
        controller_.preview().requestPreview(mode, source, targetApp);
    }
    void runPasteAll(PasteAll action) override
    {
        calls << (action == PasteAll::vertical ? "paste all vertical" : "paste all inline");
    }
    bool matchesPasteAll(PasteAll action, const platform::InputEvent& event) const override
    {
        // The modifiers must be exactly Ctrl, so Ctrl+Shift+Down matches neither action. Changing
        // verticalKeys alters the text shown, not the key tested here.
        const Qt::Key key = action == PasteAll::vertical ? Qt::Key_Down : Qt::Key_Right;
        return operational && event.key == key && event.modifiers == Qt::ControlModifier;
    }
    QString pasteAllKeys(PasteAll action) const override
    {
        return action == PasteAll::vertical ? verticalKeys : QStringLiteral("Ctrl+→");
    }
    bool hasDesktopAccess() const override { return desktopAccess; }
    bool isQueueEmpty() const override { return stores_.history->items().isEmpty(); }
    void quit() override { calls << "quit"; }

    QStringList calls;
    std::optional<platform::RunningApp> host;
    bool operational = true;
    bool desktopAccess = true;
    QString verticalKeys = QStringLiteral("Ctrl+↓");

private:
    // A reference, and the controller's preview generator points into its coordinator too, so the
    // Stores object has to outlive this host.
    Stores& stores_;
    CandidateSessionController controller_;
};

} // namespace panelfixtures
