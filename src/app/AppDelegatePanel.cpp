// The paste-panel hosting operations of the application delegate.
#include "app/AppDelegate.h"

#include "panel/CandidateSessionController.h"
#include "snip/SnipManager.h"

namespace {
constexpr quint16 escapeKeyCode = 53;
} // namespace

void AppDelegate::cancelCandidateMode()
{
    controller->close();
}

std::optional<platform::InputEvent> AppDelegate::handleEvent(const platform::InputEvent& event)
{
    // While the snippet editor is the key window every event passes; the editor has no window of its own
    // yet, so it is never the key window.
    if (event.type != platform::InputEvent::Type::keyDown)
        return event;
    if (event.keyCode == escapeKeyCode && SnipManager::shared().isSnipping) {
        SnipManager::shared().cancel();
        return std::nullopt;
    }
    return event;
}

// Stand-ins until the paste panel is built.
void AppDelegate::handleOptionV() {}

void AppDelegate::pasteAll() {}

void AppDelegate::pasteAllHorizontal() {}
