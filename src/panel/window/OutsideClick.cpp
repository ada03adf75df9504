#include "panel/window/OutsideClick.h"

namespace OutsideClick {

bool closesPanel(const Press& press)
{
    if (!press.isPanelOpen || press.mode == PopupMode::smartFillPreview)
        return false;
    if (press.isInsidePanel || press.isOnOwnWindow)
        return false;
    if (!press.followsHostWindow)
        return true;
    // An unreadable host frame ignores the press; the host-window check closes the panel if it is gone.
    return press.hostFrame && press.hostFrame->contains(press.point);
}

} // namespace OutsideClick
