#pragma once

#include "panel/session/CandidatePanelHost.h"
#include "panel/session/CandidatePopupState.h"
#include "panel/session/PreviewFill.h"
#include "panel/preview/PreviewPanelViewModel.h"
#include "panel/window/CandidateAppearance.h"
#include "panel/window/CandidateScroll.h"
#include "panel/window/CandidateWindowViews.h"
#include "panel/window/PanelActions.h"
#include "panel/window/PanelInputRouter.h"
#include "platform/Screens.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointF>
#include <QUuid>
#include <QWidget>
#include <exception>
#include <optional>

class FormatPanel;
class GoogleSheetsContextStore;
class SmartFillExecutor;

// The paste panel's window: one floating panel, made once and kept, that draws each panel state in one
// of two layouts, the candidate list (queue, snippet and Smart Source modes) and the Smart Fill preview.
// It floats above other applications without the window manager handling it as a window of its own,
// and takes the keyboard while it is shown. Its rows and buttons answer clicks through their own
// signals, scrolling over the list reaches its own wheelEvent, and its key router sees the keys typed
// into it before its views do. It acts through the host it is given; tests ask CandidateWindowProbe.
class CandidateWindow : public QWidget {
    Q_OBJECT

public:
    // Fills type through the executor and follow the sheet through the context store.
    explicit CandidateWindow(SmartFillExecutor& executor, GoogleSheetsContextStore& contexts);
    ~CandidateWindow() override;

    // The program the window acts through, set by the host each time it opens the panel; without one,
    // keys and clicks do nothing.
    void setHost(CandidatePanelHost* host) { host_ = host; }
    CandidatePanelHost* host() const { return host_; }

    // Draws a state of the panel.
    using QWidget::update;
    void update(const CandidatePopupState& state);

    using QWidget::show;
    // Places the panel 4 right of and 8 below the anchor (or centred without a usable one) on a
    // screen, shows it, and gives it the keyboard.
    void show(std::optional<QPointF> anchorPoint, std::optional<platform::ScreenInfo> preferredScreen);
    // Hides the panel and its format rules panel.
    void dismiss();
    // Follows the host window: moves by the delta, with the format panel, without clamping.
    void moveBy(int deltaX, int deltaY);
    // Whether a global point lies on this panel or on its shown format panel.
    bool containsInteractivePoint(const QPoint& point) const;
    // Whether this panel or its format panel has the keyboard.
    bool holdsKeyboard() const;

    // The panel is closing for a fill of the preview about to type (Fill, Fill & Next or a step of Auto
    // Fill): the one close that Auto Fill goes on through.
    bool isClosingForFill() const { return previewFill_.isClosingForFill; }
    void stopAutoFill(bool showFeedback);

Q_SIGNALS:
    // Applying the format instructions failed; the error as the Smart Fill services gave it.
    void formatApplyFailed(std::exception_ptr error);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Scrolling anywhere on the card moves the list's selection.
    void wheelEvent(QWheelEvent* event) override;
    // A press anywhere on the panel, seen at its top-level window.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class CandidateWindowProbe;

    // Construction.
    void buildViews();
    void buildHeader();
    void buildList();
    void buildPreview();
    void buildFooter();
    void buildFillButton();
    void wireCallbacks();

    // Rendering.
    CandidateAppearance::Inputs lookInputs(const CandidatePopupState& state) const;
    void applyHeader(const CandidateAppearance& look);
    void applyFooter(const CandidateAppearance& look);
    void applyAutoFillButton(const CandidateAppearance& look, bool isVisible);
    void updateAutoFillFooterControls(bool isVisible, const CandidatePopupState& state);
    void applyPreviewControls(const CandidateAppearance& look);
    void applyRows(const CandidateAppearance& look);
    void applyEmptyState(const CandidateAppearance& look);
    // With the debug menu on: the preview's row count and heights.
    void logPreviewLayout(const CandidatePopupState& state, const CandidateAppearance& look) const;
    // Gives the card `size` and the window `bottomOutset` more below it, keeping the top edge.
    void applyPanelSize(const QSize& size, int bottomOutset);
    void layOutCard();
    // The card and the Fill button's disc, in window coordinates: what stays of the window when it is
    // cut to its shape (without a compositor).
    QRegion shape() const;
    void applyShape();

    // Placement.
    QRect visibleFrameForCurrentWindow() const;
    void keepFullyOnScreen();
    QList<platform::ScreenInfo> screens() const;
    // Gives the keyboard to this panel, which floats over the application in front.
    void takeKeyboard();
    // What the key router asks of the window at a key.
    PanelInputRouter::WindowState keyState() const;

    // The preview: its rows, its buttons and the format rules.
    // What Fill, Fill & Next and Auto Fill ask of this window.
    PreviewFill::Window fillWindow();
    void didClickBack();
    // An edit open in a preview row reaches the panel's state (before the state is read).
    void commitActivePreviewEdits();
    void rebuildPreviewRows(const PreviewPanelViewModel& model);
    void didClickFormat();
    FormatPanel* makeFormatPanel();
    void configureFormatPanel();
    // Beside this panel: 8 to its right, the tops aligned.
    void placeFormatPanel();
    // Hides the format panel; the keyboard it had comes back to this panel.
    void hideFormatPanel();
    void applyFormatInstructions();
    QCoro::Task<> runFormatApply();

    CandidateWindowViews views_;
    CandidatePanelHost* host_ = nullptr;
    // The preview's rows as the state gives them, and the ids of the rows the row views were made for.
    PreviewPanelViewModel previewViewModel_;
    QList<QUuid> lastRenderedPreviewIDs_;
    bool isApplyingFormat_ = false;
    PreviewFill previewFill_;
    PanelActions actions_;
    PanelInputRouter input_;
    CandidateScroll scroll_;
    CandidateAppearance renderedLook_;
    std::optional<PopupMode> renderedMode_;
};
