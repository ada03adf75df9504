#pragma once

// Tests' view into the paste panel's window: its widgets and the state behind them, and the few steps a
// test starts that no key or click reaches.

#include "panel/window/CandidateWindow.h"

class CandidateWindowProbe {
public:
    explicit CandidateWindowProbe(CandidateWindow& window)
        : window_(window)
    {
    }

    const CandidateWindowViews& views() const { return window_.views_; }
    PreviewFill& fill() const { return window_.previewFill_; }
    PanelInputRouter& input() const { return window_.input_; }
    bool isApplyingFormat() const { return window_.isApplyingFormat_; }
    const QList<QUuid>& lastRenderedPreviewIDs() const { return window_.lastRenderedPreviewIDs_; }

    // Format and Apply as their buttons start them, also while the buttons are hidden or disabled.
    void clickFormat() const { window_.didClickFormat(); }
    void applyFormatInstructions() const { window_.applyFormatInstructions(); }

private:
    CandidateWindow& window_;
};
