// The preview's Fill, Fill & Next and Auto Fill actions of the paste panel's window; PreviewFill runs them.
#include "panel/window/CandidateWindow.h"

#include "panel/widgets/HoverButton.h"

#include <QPushButton>

PreviewFill::Window CandidateWindow::fillWindow()
{
    PreviewFill::Window window;
    window.host = [this] { return appDelegate; };
    window.commitActivePreviewEdits = [this] { commitActivePreviewEdits(); };
    window.setFillButtonsEnabled = [this](bool enabled) {
        for (QPushButton* button : {static_cast<QPushButton*>(fillButton), fillNextButton, backButton})
            button->setEnabled(enabled);
    };
    window.updateAutoFillFooterControls = [this](bool isVisible, const CandidatePopupState& state) {
        updateAutoFillFooterControls(isVisible, state);
    };
    return window;
}

void CandidateWindow::didClickFill()
{
    executeFill(false, false);
}

void CandidateWindow::didClickFillNext()
{
    executeFill(true, false);
}

void CandidateWindow::executeFill(bool shouldContinueToNextSource, bool triggeredByAutoFill)
{
    previewFill.executeFill(shouldContinueToNextSource, triggeredByAutoFill);
}

void CandidateWindow::didClickAutoFill()
{
    previewFill.didClickAutoFill();
}

void CandidateWindow::stopAutoFill(bool showFeedback)
{
    previewFill.stopAutoFill(showFeedback);
}

void CandidateWindow::handleAutoFillUpdate(const CandidatePopupState& state)
{
    previewFill.handleAutoFillUpdate(state);
}
