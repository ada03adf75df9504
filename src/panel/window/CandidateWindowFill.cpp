// The preview's Fill, Fill & Next and Auto Fill actions of the paste panel's window; PreviewFill runs them.
#include "panel/window/CandidateWindow.h"

#include "panel/widgets/HoverButton.h"

#include <QPushButton>

PreviewFill::Window CandidateWindow::fillWindow()
{
    PreviewFill::Window window;
    window.host = [this] { return host_; };
    window.commitActivePreviewEdits = [this] { commitActivePreviewEdits(); };
    window.setFillButtonsEnabled = [this](bool enabled) {
        for (QPushButton* button :
             {static_cast<QPushButton*>(views_.fillButton), views_.fillNextButton, views_.backButton})
            button->setEnabled(enabled);
    };
    window.updateAutoFillFooterControls = [this](bool isVisible, const CandidatePopupState& state) {
        updateAutoFillFooterControls(isVisible, state);
    };
    return window;
}

void CandidateWindow::stopAutoFill(bool showFeedback)
{
    previewFill_.stopAutoFill(showFeedback);
}
