// The paste-panel hosting operations of the application delegate; PanelHosting does the work.
#include "app/AppDelegate.h"

#include "app/AppParts.h"
#include "panel/PanelHosting.h"
#include "app/menu/StatusMenuController.h"
#include "snippets/SnippetWindowController.h"
#include "snip/SnipManager.h"

#include <QWidget>

void AppDelegate::cancelCandidateMode()
{
    panelHosting->cancelCandidateMode();
}

bool AppDelegate::isPanelOpen() const
{
    return panelHosting->isOpen();
}

void AppDelegate::closePanel()
{
    cancelCandidateMode();
}

void AppDelegate::openPastePanel()
{
    panelHosting->openPastePanel();
}

std::optional<platform::InputEvent> AppDelegate::handleEvent(const platform::InputEvent& event)
{
    // While the snippet editor is the key window every event passes, so its own Escape reaches it.
    const SnippetWindowController* snippetWindow = statusMenuController->snippetWindow();
    if (snippetWindow && snippetWindow->window() && snippetWindow->window()->isActiveWindow())
        return event;
    if (event.type != platform::InputEvent::Type::keyDown)
        return event;
    if (event.key == Qt::Key_Escape && AppParts::snips().isSnipping()) {
        AppParts::snips().cancel();
        return std::nullopt;
    }
    return event;
}

void AppDelegate::pasteAll()
{
    panelHosting->pasteAll();
}

void AppDelegate::pasteAllHorizontal()
{
    panelHosting->pasteAllHorizontal();
}
