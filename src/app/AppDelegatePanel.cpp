// The paste-panel hosting operations of the application delegate; PanelHosting does the work.
#include "app/AppDelegate.h"

#include "app/PanelHosting.h"
#include "app/snippets/SnippetWindowController.h"
#include "snip/SnipManager.h"

#include <QWidget>

namespace {
constexpr quint16 escapeKeyCode = 53;
} // namespace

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
    handleOptionV();
}

void AppDelegate::handleOptionV()
{
    panelHosting->handleOptionV();
}

void AppDelegate::presentSmartPreview(SmartFillMode mode, const SmartSource& source,
                                      const std::optional<platform::RunningApp>& targetApp)
{
    panelHosting->presentSmartPreview(mode, source, targetApp);
}

void AppDelegate::pasteAll()
{
    panelHosting->pasteAll();
}

void AppDelegate::pasteAllHorizontal()
{
    panelHosting->pasteAllHorizontal();
}

std::optional<platform::InputEvent> AppDelegate::handleEvent(const platform::InputEvent& event)
{
    // While the snippet editor is the key window every event passes, so its own Escape reaches it.
    if (snippetWindowController && snippetWindowController->window()
        && snippetWindowController->window()->isActiveWindow())
        return event;
    if (event.type != platform::InputEvent::Type::keyDown)
        return event;
    if (event.keyCode == escapeKeyCode && SnipManager::shared().isSnipping) {
        SnipManager::shared().cancel();
        return std::nullopt;
    }
    return event;
}
