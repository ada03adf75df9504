#pragma once

#include "panel/session/PopupMode.h"

#include <QPoint>
#include <QRect>
#include <optional>

// Whether a mouse press outside the paste panel closes it. The panel floats over its host window: a
// press on the host window closes it, a press on another window or the desktop leaves it open, and
// without a host window any press outside it closes it. The Smart Fill preview never closes this way.
namespace OutsideClick {

struct Press {
    QPoint point;
    bool isPanelOpen = false;
    PopupMode mode = PopupMode::queue;
    // On the panel itself or its open format panel.
    bool isInsidePanel = false;
    // On any other window of this program.
    bool isOnOwnWindow = false;
    bool followsHostWindow = false;
    // The host window's frame read now; none when it cannot be read.
    std::optional<QRect> hostFrame;
};

bool closesPanel(const Press& press);

} // namespace OutsideClick
