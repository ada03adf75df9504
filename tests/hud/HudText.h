#pragma once

#include "hud/FeedbackWindow.h"
#include "hud/HudPresenter.h"

#include <QString>
#include <optional>

namespace testsupport {

// The HUD's message, or its count as text, while it is on screen.
inline std::optional<QString> hudText(const HudPresenter& hud)
{
    FeedbackWindow* window = hud.window();
    if (!window || !window->isVisible())
        return std::nullopt;
    if (window->state.message())
        return window->state.message();
    return window->state.count() ? std::optional(QString::number(*window->state.count())) : std::nullopt;
}

} // namespace testsupport
