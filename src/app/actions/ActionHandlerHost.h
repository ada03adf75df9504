#pragma once

#include "hud/FeedbackStyle.h"

#include <QString>
#include <optional>

class QScreen;

// What the action dispatcher needs of the program around it: the paste panel it may open, close or paste
// from, and the HUD its captures report to. The composition root is the one host.
class ActionHandlerHost {
public:
    virtual ~ActionHandlerHost() = default;

    virtual bool isPanelOpen() const = 0;
    virtual void closePanel() = 0;
    virtual void openPastePanel() = 0;
    virtual void pasteAll() = 0;
    virtual void pasteAllHorizontal() = 0;

    // Both return at once; the HUD shows on a later turn of the main loop.
    virtual void showFeedback(int count, std::optional<FeedbackStyle> style, QScreen* screen) = 0;
    virtual void showFeedbackMessage(const QString& message, std::optional<FeedbackStyle> style, QScreen* screen) = 0;
};
