#pragma once

#include "hud/HudPresenter.h"
#include "panel/PastePanelControl.h"

// What the action dispatcher acts through: the paste panel it may open, close or paste from, and the HUD
// its captures report to. The composition root hands over the one of each.
struct ActionHandlerHost {
    PastePanelControl& panel;
    HudPresenter& hud;
};
