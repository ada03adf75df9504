// The paste-panel hosting operations of the application delegate. Stand-ins until the panel is built.
#include "app/AppDelegate.h"

#include "panel/CandidateSessionController.h"

void AppDelegate::cancelCandidateMode()
{
    controller->close();
}

std::optional<platform::InputEvent> AppDelegate::handleEvent(const platform::InputEvent& event)
{
    return event;
}
