#pragma once

#include "panel/session/CandidatePanelHost.h"
#include "panel/window/PanelKeyRouter.h"
#include "platform/InputEvent.h"

#include <QObject>
#include <functional>

class PanelActions;
class PreviewFill;
class QKeyEvent;
class QWindow;

// The keys of the paste panel's window. It watches the panel's own top-level window, where every key
// typed into the panel arrives before any of its widgets gets it, whichever has the keyboard: keys go
// through PanelKeyRouter, and the ones it takes are carried out here; the rest go on to the widget with
// the keyboard (the search field's typing, an open preview edit). Clicks, scrolling and the buttons are
// the widgets' own. Without a host nothing is routed.
class PanelInputRouter final : public QObject {
public:
    // What the window says of itself at the moment of a key.
    struct WindowState {
        bool searchIsEmpty = true;
        // An input method is composing text in the search field.
        bool isComposing = false;
        bool isEditingPreviewRow = false;
        // The Fill & Next button is shown and enabled.
        bool canFillNext = false;
    };

    PanelInputRouter(std::function<CandidatePanelHost*()> host, std::function<WindowState()> window,
                     PanelActions& actions, PreviewFill& fill);

    // Sees the keys of this window from now on.
    void watch(QWindow* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool routeKey(QKeyEvent* event);
    PanelKeyRouter::Context keyContext(const platform::InputEvent& input) const;
    void perform(const PanelKeyRouter::Route& route, const platform::InputEvent& input);

    std::function<CandidatePanelHost*()> host_;
    std::function<WindowState()> window_;
    PanelActions& actions_;
    PreviewFill& fill_;
};
