// The paste-panel hosting operations of the application delegate.
#include "app/AppDelegate.h"

#include "app/menu/StatusMenuController.h"
#include "app/snippets/SnippetWindowController.h"
#include "panel/CandidateSessionController.h"
#include "platform/KeyCodes.h"
#include "snip/SnipManager.h"

#include <QWidget>

void AppDelegate::cancelCandidateMode()
{
    controller->close();
}

bool AppDelegate::isPanelOpen() const
{
    return controller->state.isOpen;
}

void AppDelegate::closePanel()
{
    cancelCandidateMode();
}

void AppDelegate::openPastePanel()
{
    handleOptionV();
}

std::optional<platform::InputEvent> AppDelegate::handleEvent(const platform::InputEvent& event)
{
    // While the snippet editor is the key window every event passes, so its own Escape reaches it.
    const SnippetWindowController* snippetWindow = statusMenuController->snippetWindow();
    if (snippetWindow && snippetWindow->window() && snippetWindow->window()->isActiveWindow())
        return event;
    if (event.type != platform::InputEvent::Type::keyDown)
        return event;
    if (event.keyCode == platform::KeyCode::escape && SnipManager::shared().isSnipping()) {
        SnipManager::shared().cancel();
        return std::nullopt;
    }
    return event;
}

// Stand-ins until the paste panel is built.
void AppDelegate::handleOptionV() {}

void AppDelegate::pasteAll() {}

void AppDelegate::pasteAllHorizontal() {}
