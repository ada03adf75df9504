#pragma once

#include "platform/InputEvent.h"
#include "platform/RunningApp.h"
#include "smartfill/model/SmartFillMode.h"

#include <QString>
#include <optional>

class CandidateSessionController;
struct SmartSource;

// What the paste panel's window asks of the program that hosts it: the panel's session (the list, and
// through it the Smart Fill preview), the application the panel floats over, and the pastes, closing,
// editor, feedback and actions the window starts. PanelHosting provides it.
class CandidatePanelHost {
public:
    // The two panel-only actions: the whole queue one entry per line, or one entry per cell.
    enum class PasteAll { vertical, inlined };

    virtual ~CandidatePanelHost() = default;

    virtual CandidateSessionController& controller() = 0;
    // The application that was in front when the panel opened; every paste goes to it.
    virtual std::optional<platform::RunningApp> previousActiveApp() const = 0;
    // Closes the panel; the one way every part of the program closes it.
    virtual void cancelCandidateMode() = 0;
    // Pastes the selected row (Return).
    virtual void confirmAndInsert() = 0;
    // Selects the row at the index and pastes it a moment later (the digit keys).
    virtual void selectCandidateWithHighlight(int index) = 0;
    // Selects the queue-mode row at the index and pastes it a moment later, keeping it (a click).
    virtual void pasteCandidateWithHighlight(int index) = 0;
    // Opens the snippet editor to add a snippet holding the text.
    virtual void showSnippetEditor(const QString& prefilledText) = 0;
    // The HUD: the queue count, or a message.
    virtual void showFeedback(int count) = 0;
    virtual void showFeedbackMessage(const QString& message) = 0;
    // A message in the Smart Fill look, whatever its words.
    virtual void showSmartFeedbackMessage(const QString& message) = 0;
    // Opens the panel on the Smart Sources over the target and asks for the source's preview (Fill & Next,
    // Auto Fill).
    virtual void presentSmartPreview(SmartFillMode mode, const SmartSource& source,
                                     const std::optional<platform::RunningApp>& targetApp) = 0;
    // Runs a paste-all action through the action dispatcher.
    virtual void runPasteAll(PasteAll action) = 0;
    // Whether a key is the action's current shortcut (always false while the program is not operational).
    virtual bool matchesPasteAll(PasteAll action, const platform::InputEvent& event) const = 0;
    // The action's current shortcut as the user reads it ("Ctrl+↓").
    virtual QString pasteAllKeys(PasteAll action) const = 0;
    virtual bool hasDesktopAccess() const = 0;
    virtual bool isQueueEmpty() const = 0;
    virtual void quit() = 0;
};
