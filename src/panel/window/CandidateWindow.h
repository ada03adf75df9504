#pragma once

#include "panel/session/CandidatePanelHost.h"
#include "panel/session/CandidatePopupState.h"
#include "panel/window/CandidateAppearance.h"
#include "panel/window/PanelKeyRouter.h"
#include "panel/session/PreviewFill.h"
#include "panel/preview/PreviewPanelViewModel.h"
#include "platform/Screens.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <optional>

class CandidateRowView;
class ExtendedHitTestView;
class FillButtonBackgroundView;
class FillProgressRingView;
class FormatPanel;
class GoogleSheetsContextStore;
class GradientBackgroundView;
class HoverButton;
class InteractiveLabel;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMouseEvent;
class QPushButton;
class QScrollArea;
class QWheelEvent;
class PreviewRowView;
class PreviewRowsView;
class SmartFillExecutor;
class SmartSearchIconView;

// The paste panel's window: one floating panel, made once and kept, that draws each panel state in one
// of two layouts, the candidate list (queue, snippet and Smart Source modes) and the Smart Fill preview.
// It floats above other applications without the window manager handling it as a window of its own,
// and takes the keyboard while it is shown; keys, clicks and scrolling pass through its own routing
// (routeKey, routeMouseDown, handleCandidateScroll) before its views see them.
class CandidateWindow : public QWidget {
    Q_OBJECT

public:
    // Fills type through the executor and follow the sheet through the context store.
    explicit CandidateWindow(SmartFillExecutor& executor, GoogleSheetsContextStore& contexts);
    CandidateWindow();
    ~CandidateWindow() override;

    // Views.
    ExtendedHitTestView* shadowContainer;
    GradientBackgroundView* containerView;
    QWidget* stackView;
    QLineEdit* searchField;
    QLabel* modeIconLabel;
    SmartSearchIconView* smartModeIconView;
    InteractiveLabel* modeLabel;
    QFrame* separator;
    QWidget* footerContainer;
    InteractiveLabel* footerLabel;
    QWidget* pasteAllButtonStack;
    QPushButton* pasteAllVerticalButton;
    QPushButton* pasteAllInlineButton;
    QPushButton* autoFillButton;
    QLabel* noMatchesLabel;
    QScrollArea* previewScrollView;
    // The preview rows: the document view of previewScrollView.
    PreviewRowsView* previewStackView;
    QWidget* footerStack;
    QPushButton* formatButton;
    FillButtonBackgroundView* fillButtonBackground;
    HoverButton* fillButton;
    FillProgressRingView* fillProgressRing;
    QPushButton* fillNextButton;
    QPushButton* backButton;
    QList<CandidateRowView*> rowViews;
    // The preview's rows as the state gives them, and one row view per row, made anew when the rows'
    // ids change (the ids they were made for last).
    PreviewPanelViewModel previewViewModel;
    QList<PreviewRowView*> previewRowViews;
    QList<QUuid> lastRenderedPreviewIDs;
    // The format rules panel once it is made; it stays beside this panel while both are shown.
    QPointer<FormatPanel> formatPanel;

    // The flags of the preview's actions; Fill, Fill & Next and Auto Fill keep theirs in previewFill.
    bool isApplyingFormat = false;
    PreviewFill previewFill;
    // Scroll deltas not yet turned into selection steps, and the time of the last one (event time, ms).
    double candidateScrollRemainder = 0;
    quint64 lastCandidateScrollTime = 0;
    // Set by the host each time it opens the panel.
    CandidatePanelHost* appDelegate = nullptr;

    // Rendering.
    using QWidget::update;
    void update(const CandidatePopupState& state);
    // Gives the card `size` and the window `bottomOutset` more below it, keeping the top edge.
    void applyPanelSize(const QSize& size, int bottomOutset);
    void updateAutoFillFooterControls(bool isVisible, const CandidatePopupState& state);
    const CandidatePopupState& renderedState() const { return renderedState_; }
    // The card and the Fill button's disc, in window coordinates: what stays of the window when it is
    // cut to its shape (without a compositor).
    QRegion shape() const;

    // Placement.
    using QWidget::show;
    // Places the panel 4 right of and 8 below the anchor (or centred without a usable one) on a
    // screen, shows it, and gives it the keyboard.
    void show(std::optional<QPointF> anchorPoint, std::optional<platform::ScreenInfo> preferredScreen);
    QRect visibleFrameForCurrentWindow() const;
    void keepFullyOnScreen();
    // Follows the host window: moves by the delta, with the format panel, without clamping.
    void moveBy(int deltaX, int deltaY);
    // Whether a global point lies on this panel or on its shown format panel.
    bool containsInteractivePoint(const QPoint& point) const;
    // Whether this panel or its format panel has the keyboard.
    bool holdsKeyboard() const;

    // Keys, clicks and actions.
    bool routeKey(QKeyEvent* event);
    bool routeMouseDown(QMouseEvent* event);
    bool handleCandidateScroll(QWheelEvent* event);
    void rowClicked(int index);
    void handleRowAction(int slot, const QString& action);
    void controlTextDidChange(const QString& text);
    void handleEscape();
    void handleDeleteSelectedItem();
    bool saveSelectedQueueItemAsSnippet();
    void triggerPasteAll(CandidatePanelHost::PasteAll action);
    void didClickBack();
    void didClickPasteAllVertical();
    void didClickPasteAllInline();

    // The preview's actions: Fill, Fill & Next and Auto Fill.
    void didClickFill();
    void didClickFillNext();
    void executeFill(bool shouldContinueToNextSource, bool triggeredByAutoFill);
    void didClickAutoFill();
    void stopAutoFill(bool showFeedback);
    void handleAutoFillUpdate(const CandidatePopupState& state);
    // An edit open in a preview row reaches the panel's state (before the state is read).
    void commitActivePreviewEdits();
    // The preview rows and the format rules.
    void rebuildPreviewRows(const PreviewPanelViewModel& model);
    bool handlePreviewRowMouseDown(QMouseEvent* event);
    void didClickFormat();
    FormatPanel* makeFormatPanel();
    void configureFormatPanel();
    void applyFormatInstructions();
    // Hides the format panel; the keyboard it had comes back to this panel.
    void orderOutFormatPanel();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // What Fill, Fill & Next and Auto Fill ask of this window.
    PreviewFill::Window fillWindow();
    void buildViews();
    void wireCallbacks();
    CandidateAppearance::Inputs specInputs(const CandidatePopupState& state) const;
    void applyHeader(const CandidateAppearance& spec);
    void applyFooter(const CandidateAppearance& spec);
    void applyAutoFillButton(const CandidateAppearance& spec, bool isVisible);
    void applyPreviewControls(const CandidateAppearance& spec);
    void applyRows(const CandidateAppearance& spec);
    void applyEmptyState(const CandidateAppearance& spec);
    // With the debug menu on: the preview's row count and heights.
    void logPreviewLayout(const CandidatePopupState& state, const CandidateAppearance& spec) const;
    void layOutCard();
    void applyShape();
    PanelKeyRouter::Context keyContext(const platform::InputEvent& input) const;
    void perform(const PanelKeyRouter::Route& route, const platform::InputEvent& input);
    bool handleCandidateRowMouseDown(QMouseEvent* event);
    bool handlePreviewControlMouseDown(QMouseEvent* event);
    bool handlePreviewEditingMouseDown(QMouseEvent* event, int clickCount);
    bool handlePreviewValueMouseDown(QMouseEvent* event, int clickCount);
    bool handlePreviewCheckboxMouseDown(QMouseEvent* event);
    // The preview row under a click, with the click in the row's coordinates.
    std::optional<std::pair<PreviewRowView*, QPoint>> previewRowUnder(QMouseEvent* event) const;
    // 1 for a single click, 2 for a double click, and so on.
    int clickCountOf(const QMouseEvent* event);
    QCoro::Task<> runFormatApply();
    // Beside this panel: 8 to its right, the tops aligned.
    void placeFormatPanel();
    // Gives the keyboard to this panel, which floats over the application in front.
    void takeKeyboard();
    void requestPreview(SmartFillMode mode, const SmartSource& source);
    std::optional<CandidateItem> selectedItem() const;
    std::optional<CandidateItem> itemAt(int index) const;
    QList<platform::ScreenInfo> screens() const;

    CandidatePopupState renderedState_;
    CandidateAppearance renderedSpec_;
    std::optional<PopupMode> renderedMode_;
    bool isComposing_ = false;
    std::optional<std::pair<quint64, QPoint>> lastRoutedPress_;
    struct Click {
        quint64 time = 0;
        QPoint point;
        int count = 0;
    };
    std::optional<Click> lastClick_;
};
