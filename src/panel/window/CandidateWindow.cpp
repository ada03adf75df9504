// Construction and rendering of the paste panel's window.
#include "panel/window/CandidateWindow.h"

#include "common/DevConfig.h"
#include "common/ProgramMark.h"
#include "panel/window/CandidateRowView.h"
#include "panel/session/CandidateSessionController.h"
#include "panel/widgets/ExtendedHitTestView.h"
#include "panel/widgets/FillButtonBackgroundView.h"
#include "panel/widgets/FillProgressRingView.h"
#include "panel/widgets/GradientBackgroundView.h"
#include "panel/widgets/HoverButton.h"
#include "panel/widgets/InteractiveLabel.h"
#include "panel/widgets/PanelPalette.h"
#include "panel/window/PanelPlacement.h"
#include "panel/window/PanelSearchField.h"
#include "panel/widgets/PillButton.h"
#include "panel/widgets/PanelText.h"
#include "panel/widgets/SmartSearchIconView.h"
#include "panel/widgets/SoftGlow.h"
#include "panel/preview/FormatPanel.h"
#include "panel/preview/PreviewRowView.h"
#include "panel/preview/PreviewRowsView.h"
#include "platform/runtime/Log.h"
#include "platform/Desktop.h"
#include "smartfill/SmartFillExecutor.h"
#include "smartfill/bridge/GoogleSheetsContextStore.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>

using platform::Log;

using PanelText::setButtonTitle;
using PanelText::setTextColour;
using PanelText::systemFont;

namespace {

// The card's geometry (card coordinates).
constexpr int cornerRadius = 12;
constexpr QRect modeIconRect(10, 6, 18, 18);
constexpr int headerCentreY = 15;
constexpr int separatorY = 29;
constexpr int rowsTop = separatorY + 5;
constexpr int rowsLeft = 8;
constexpr int rowSpacing = 4;
constexpr int noMatchesTopOffset = 24;
constexpr int footerHeight = 18;
constexpr int footerBottomMargin = 4;
constexpr QSize footerIconButtonSize(22, 18);
constexpr QSize autoFillButtonSize(70, 18);
constexpr QSize previewPillSize(74, 26);
constexpr QSize fillNextSize(148, 28);
constexpr int previewTop = 50;
constexpr int previewSideMargin = 18;
// The Fill button straddles the card's bottom edge, with its disc and ring around it.
constexpr int fillButtonSide = 72;
// The disc and the ring share the button's centre, so the disc reaches 6 beyond the 72 wide button
// on each side and the ring 2.
constexpr int fillDiscSide = 84;
constexpr int fillRingSide = 76;
// The card's shadow, below it.
constexpr double shadowOpacity = 0.35;
constexpr int shadowOffset = 6;
constexpr double shadowRadius = 12;

// The queue's mode icon: the program's mark, drawn rather than set in a font (few fonts have "⧉").
const QString markIcon = QStringLiteral("\u29C9");

// Draws the mark in device pixels and records the ratio on the pixmap, so it stays sharp on a
// scaled screen. At a ratio of 1.5 the 18 wide icon is drawn 27 wide and still takes up 18 in the
// layout.
QPixmap markPixmap(const QWidget* label)
{
    const qreal ratio = label->devicePixelRatioF();
    const int side = qRound(modeIconRect.width() * ratio);
    QPixmap pixmap = QPixmap::fromImage(ProgramMark::image(side, ProgramMark::Look::outline));
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

// The integer halves are exact for the even sides used here: a side of 72 around x = 215 starts at
// 179 and ends just before 251.
QRect centredSquare(const QPoint& centre, int side)
{
    return QRect(centre.x() - side / 2, centre.y() - side / 2, side, side);
}

QPushButton* pillButton(const QString& title, QWidget* parent, double size, const QString& toolTip)
{
    auto* button = new QPushButton(parent);
    setButtonTitle(button, title);
    stylePillButton(button, size, QFont::Bold);
    button->setToolTip(toolTip);
    return button;
}

} // namespace

// The helpers get functions that read host_ when called, not its present value, so they follow a
// host that is set or removed later. fillWindow() runs before the constructor's body, when none of
// the views exists yet. Bypassing the X11 window manager means that nothing else frames the panel,
// places it or gives it the keyboard.
CandidateWindow::CandidateWindow(SmartFillExecutor& executor, GoogleSheetsContextStore& contexts)
    : QWidget(nullptr,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint
                  | Qt::NoDropShadowWindowHint)
    , previewFill_(fillWindow(), executor, contexts)
    , actions_([this] { return host_; }, previewFill_)
    , input_([this] { return host_; }, [this] { return keyState(); }, actions_, previewFill_)
{
    setWindowTitle(QStringLiteral("Vendrigal Paste Panel"));
    // Shown without activation; show() hands the panel the keyboard itself.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::StrongFocus);
    // The attribute has to be set before the native window is created. applyShape() and
    // paintEvent() test it later to choose between a mask and a painted shadow.
    if (platform::desktop().hasCompositor())
        setAttribute(Qt::WA_TranslucentBackground);
    // The views come first: wireCallbacks() connects them, and layOutCard() and applyShape() read
    // and set their geometry.
    buildViews();
    wireCallbacks();
    resize(CandidateAppearance::listWidth, 190);
    // The container's size stands for the card's size in layOutCard(), so it is set before that
    // call. Both sizes are only a start, until update() brings those of a state.
    views_.shadowContainer->setGeometry(0, 0, CandidateAppearance::listWidth, 190);
    layOutCard();
    applyShape();
}

CandidateWindow::~CandidateWindow()
{
    // The pointer may be null, as the test in update() shows, and deleting null does nothing.
    delete views_.formatPanel;
}

// Construction.

void CandidateWindow::buildViews()
{
    // shadowContainer holds the card's place and size within the window, and containerView fills
    // it and carries the background. The header, list, preview and footer live inside
    // containerView and use card coordinates; the Fill button with its disc and ring are children
    // of the window and use window coordinates.
    views_.shadowContainer = new ExtendedHitTestView(this);
    views_.containerView = new GradientBackgroundView(views_.shadowContainer);
    views_.containerView->cornerRadius = cornerRadius;
    views_.containerView->borderWidth = 0.5;
    views_.containerView->borderColor = PanelPalette::border();
    // Later views are drawn over earlier ones.
    buildHeader();
    buildList();
    buildPreview();
    buildFooter();
    buildFillButton();
}

void CandidateWindow::buildHeader()
{
    QWidget* card = views_.containerView;
    views_.modeIconLabel = new QLabel(card);
    views_.modeIconLabel->setFont(systemFont(14, QFont::Bold));
    views_.modeIconLabel->setAlignment(Qt::AlignCenter);
    setTextColour(views_.modeIconLabel, PanelPalette::white());

    views_.smartModeIconView = new SmartSearchIconView(card);
    views_.smartModeIconView->hide();

    PanelSearchField* search = views_.searchField = new PanelSearchField(card);
    search->setFont(systemFont(13, QFont::DemiBold));
    search->setFrame(false);
    search->setPlaceholderText(QStringLiteral("Snippet trigger..."));
    QPalette searchColours = search->palette();
    searchColours.setColor(QPalette::Text, PanelPalette::softWhite());
    // With no frame and a clear base the card's gradient shows through the field.
    searchColours.setColor(QPalette::Base, Qt::transparent);
    searchColours.setColor(QPalette::PlaceholderText, QColor::fromRgbF(1, 1, 1, 0.45f));
    search->setPalette(searchColours);

    InteractiveLabel* mode = views_.modeLabel = new InteractiveLabel(card);
    mode->setFont(systemFont(10, QFont::Bold));
    mode->setAlignment(Qt::AlignCenter);
    mode->setBaseColor(PanelPalette::white());
    mode->setHoverColor(PanelPalette::queueAccent());
    mode->fillColor = PanelPalette::controlFill();
    mode->cornerRadius = 4;
    mode->setToolTip(QStringLiteral("Switch Queue / Smart Source (Tab)"));

    views_.separator = new QFrame(card);
    views_.separator->setFrameShape(QFrame::NoFrame);
    // A plain frame paints its palette's Window colour only with this set; without it the line
    // would not be seen.
    views_.separator->setAutoFillBackground(true);
    QPalette separatorColours = views_.separator->palette();
    separatorColours.setColor(QPalette::Window, QColor::fromRgbF(1, 1, 1, 0.15f));
    views_.separator->setPalette(separatorColours);
}

void CandidateWindow::buildList()
{
    views_.stackView = new QWidget(views_.containerView);
    // The rows are made once, and the slot number ties things together afterwards: the same number
    // picks the view in rowViews, the entry in the look's rows and the handlers connected in
    // wireCallbacks().
    for (int slot = 0; slot < CandidateAppearance::slotCount; ++slot) {
        auto* row = new CandidateRowView(views_.stackView);
        row->hide();
        views_.rowViews.append(row);
    }

    views_.noMatchesLabel = new QLabel(QStringLiteral("No matches"), views_.containerView);
    views_.noMatchesLabel->setFont(systemFont(13, QFont::DemiBold));
    views_.noMatchesLabel->setAlignment(Qt::AlignCenter);
    setTextColour(views_.noMatchesLabel, PanelPalette::softWhite());
    views_.noMatchesLabel->hide();
}

void CandidateWindow::buildPreview()
{
    QWidget* card = views_.containerView;
    views_.formatButton = pillButton(QStringLiteral("Format"), card, 11, QStringLiteral("Format Rules"));
    views_.backButton = pillButton(QStringLiteral("Close"), card, 11, QStringLiteral("Close Preview (Esc)"));

    // Made without a parent, because setWidget() below hands it to the scroll area, which owns it
    // from then on.
    views_.previewStackView = new PreviewRowsView;
    views_.previewStackView->setSpacing(0);
    views_.previewStackView->setEdgeInsets(QMargins(8, 4, 8, 4));
    QScrollArea* scroll = views_.previewScrollView = new QScrollArea(card);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the scroll area fit the rows view to its viewport; a view whose minimum height is
    // larger stays taller and scrolls.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Just the starting policy: applyPreviewControls() sets it again from the look at each update.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Covers both the scroll area and the widget inside its viewport, as either could paint a
    // background over the card.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    scroll->setWidget(views_.previewStackView);
    scroll->hide();
    views_.previewStackView->hide();

    views_.footerStack = new QWidget(card);
    views_.fillNextButton = pillButton(QStringLiteral("Fill & Next Row"), views_.footerStack, 11,
                                       QStringLiteral("Fill and move to the next row or column (Ctrl+Enter)"));
    for (QWidget* view : std::initializer_list<QWidget*>{views_.formatButton, views_.backButton, views_.footerStack})
        view->hide();
}

void CandidateWindow::buildFooter()
{
    QWidget* footer = views_.footerContainer = new QWidget(views_.containerView);
    InteractiveLabel* quit = views_.footerLabel = new InteractiveLabel(footer);
    quit->setFont(systemFont(11, QFont::Medium));
    quit->setBaseColor(QColor::fromRgbF(1, 1, 1, 0.3f));
    quit->setHoverColor(QColor::fromRgbF(1, 1, 1, 0.55f));
    quit->setToolTip(QStringLiteral("Quit Vendrigal (Ctrl+Q)"));
    views_.pasteAllButtonStack = new QWidget(footer);
    views_.pasteAllVerticalButton = new QPushButton(QStringLiteral("↓"), views_.pasteAllButtonStack);
    views_.pasteAllInlineButton = new QPushButton(QStringLiteral("→"), views_.pasteAllButtonStack);
    for (QPushButton* button : {views_.pasteAllVerticalButton, views_.pasteAllInlineButton}) {
        styleFlatButton(button, 13, QFont::Bold, 5, PanelPalette::softWhite(), PanelPalette::controlFill());
        button->setFixedSize(footerIconButtonSize);
    }
    views_.autoFillButton = pillButton(QStringLiteral("Auto Fill"), footer, 10,
                                       QStringLiteral("Repeat Smart Fill Row and Fill & Next Row"));
}

void CandidateWindow::buildFillButton()
{
    // Outside the card, so the Fill button can hang below it; the ring is drawn above the button.
    views_.fillButtonBackground = new FillButtonBackgroundView(this);
    views_.fillButton = new HoverButton(QStringLiteral("Fill"), this);
    styleFlatButton(views_.fillButton, 12, QFont::Bold, fillButtonSide / 2, PanelPalette::white(), Qt::transparent);
    views_.fillButton->setToolTip(QStringLiteral("Fill (Enter)"));
    views_.fillProgressRing = new FillProgressRingView(this);
    for (QWidget* view : std::initializer_list<QWidget*>{views_.fillButtonBackground, views_.fillButton,
                                                         views_.fillProgressRing})
        view->hide();
}

void CandidateWindow::wireCallbacks()
{
    // The view model's callbacks are plain functions, which Qt does not disconnect when the window
    // goes. They hold this guarded pointer and do nothing once it is null. The signal connections
    // name a receiver instead, and Qt cuts them when it is destroyed.
    const QPointer<CandidateWindow> weak(this);
    // The host is tested at the click, not when connecting, because the window can be without one
    // at either time.
    connect(views_.modeLabel, &InteractiveLabel::clicked, this, [this] {
        if (host_)
            host_->controller().switchMode();
    });
    connect(views_.footerLabel, &InteractiveLabel::clicked, this, [this] {
        if (host_)
            host_->quit();
    });
    for (int slot = 0; slot < views_.rowViews.size(); ++slot) {
        CandidateRowView* row = views_.rowViews.at(slot);
        connect(row, &CandidateRowView::clicked, this, [this, slot] {
            // The item the row shows as drawn, which a state published since may have moved.
            const CandidateAppearance::Row& shown = renderedLook_.rows[std::size_t(slot)];
            if (shown.isVisible)
                actions_.rowClicked(shown.index);
        });
        connect(row, &CandidateRowView::actionClicked, this,
                [this, slot](const QString& action) { actions_.handleRowAction(slot, action); });
    }
    // Each of the two callbacks passes std::nullopt for the part it does not carry: the enabled
    // state here, the value in the next one.
    previewViewModel_.onValueChanged = [weak](const QUuid& id, const QString& value) {
        if (weak && weak->host_)
            weak->host_->controller().preview().updatePreviewItem(id, value, std::nullopt);
    };
    previewViewModel_.onEnabledChanged = [weak](const QUuid& id, bool enabled) {
        if (weak && weak->host_)
            weak->host_->controller().preview().updatePreviewItem(id, std::nullopt, enabled);
    };
    using PasteAll = CandidatePanelHost::PasteAll;
    // textEdited comes from the user's typing and not from setText(), so the text that update()
    // puts into the field does not come back as a new search. With textChanged it would.
    connect(views_.searchField, &QLineEdit::textEdited, this,
            [this](const QString& text) { actions_.searchTextEdited(text); });
    connect(views_.pasteAllVerticalButton, &QPushButton::clicked, this,
            [this] { actions_.triggerPasteAll(PasteAll::vertical); });
    connect(views_.pasteAllInlineButton, &QPushButton::clicked, this,
            [this] { actions_.triggerPasteAll(PasteAll::inlined); });
    connect(views_.autoFillButton, &QPushButton::clicked, this, [this] { previewFill_.didClickAutoFill(); });
    // The preview's controls act at once on the press.
    connect(views_.formatButton, &QPushButton::pressed, this, &CandidateWindow::didClickFormat);
    connect(views_.backButton, &QPushButton::pressed, this, &CandidateWindow::didClickBack);
    // The first argument tells the two buttons apart: false for Fill, true for Fill & Next.
    connect(views_.fillButton, &QPushButton::pressed, this, [this] { previewFill_.executeFill(false, false); });
    connect(views_.fillNextButton, &QPushButton::pressed, this, [this] { previewFill_.executeFill(true, false); });
    connect(views_.fillButton, &HoverButton::hoverChanged, views_.fillProgressRing, &FillProgressRingView::setHovered);
}

// Rendering.

CandidateAppearance::Inputs CandidateWindow::lookInputs(const CandidatePopupState& state) const
{
    // The flags known without a host are filled in first. With no host the rest keep their
    // defaults: an empty queue, no shortcut texts and no source to continue with.
    CandidateAppearance::Inputs inputs;
    inputs.isFilling = previewFill_.isFilling;
    inputs.isApplyingFormat = isApplyingFormat_;
    inputs.isAutoFilling = previewFill_.isAutoFilling;
    inputs.hasHost = host_ != nullptr;
    if (!host_)
        return inputs;
    inputs.queueIsEmpty = host_->isQueueEmpty();
    inputs.pasteAllVerticalKeys = host_->pasteAllKeys(CandidatePanelHost::PasteAll::vertical);
    inputs.pasteAllInlineKeys = host_->pasteAllKeys(CandidatePanelHost::PasteAll::inlined);
    // The mode is dereferenced below, so a state without one skips the question and
    // hasContinuationSource stays false.
    if (state.smartFillMode)
        inputs.hasContinuationSource
            = host_->controller().preview().continuationSourceForCurrentPreview(*state.smartFillMode).has_value();
    return inputs;
}

// Turns a state into a look and applies it, in an order that matters. Views are shown or hidden
// and filled before the final layOutCard(), which skips hidden rows, measures the mode label's
// text and gives its room to the search field when it is hidden. The list and the preview exclude
// each other: each branch hides the other's rows before the card is laid out.
void CandidateWindow::update(const CandidatePopupState& state)
{
    previewViewModel_.update(state);
    const CandidateAppearance look = CandidateAppearance::make(state, lookInputs(state));
    // Stored before anything is applied, because layOutCard(), shape() and paintEvent() read it,
    // as does the click handler of a row. With the former look the card would get the wrong
    // viewport height and outline.
    renderedLook_ = look;

    views_.containerView->setStyle(look.cardStyle);
    applyHeader(look);
    // The search field shows the state's search text when the mode changes (Tab keeps or empties it);
    // while the user types, the field leads and the state follows.
    if (renderedMode_ != state.mode && views_.searchField->text() != state.query)
        views_.searchField->setText(state.query);
    // Set after the comparison above, so the state's text is taken over once at a change of mode
    // and not at each keystroke that follows.
    renderedMode_ = state.mode;
    applyFooter(look);
    applyPreviewControls(look);

    if (look.isPreview) {
        // The window takes its new geometry first, so an open format panel is placed after the
        // move and not before it. A format panel that is closed stays closed.
        applyPanelSize(look.cardSize, look.bottomOutset);
        if (views_.formatPanel && views_.formatPanel->isVisible()) {
            configureFormatPanel();
            placeFormatPanel();
        }
        rebuildPreviewRows(previewViewModel_);
        logPreviewLayout(state, look);
        for (CandidateRowView* row : views_.rowViews)
            row->hide();
    } else {
        hideFormatPanel();
        lastRenderedPreviewIDs_.clear();
        for (PreviewRowView* row : views_.previewRowViews)
            row->hide();
        views_.previewScrollView->hide();
        views_.previewStackView->hide();
        applyPanelSize(look.cardSize, look.bottomOutset);
        applyRows(look);
    }
    applyEmptyState(look);
    // Needed although applyPanelSize() lays out as well: that method returns early at an unchanged
    // size, and in the list it runs before applyRows() has settled which rows show. Going from
    // three rows to two others at the same card size relies on this call.
    layOutCard();
    views_.footerLabel->setText(look.footerText);
    // Runs last, so that whatever it changes in the views is not overwritten by the rest of this
    // update.
    previewFill_.handleAutoFillUpdate(state);
}

void CandidateWindow::logPreviewLayout(const CandidatePopupState& state, const CandidateAppearance& look) const
{
    if (!DevConfig::isDebugMenuEnabled())
        return;
    const auto decimal = [](double value) { return QString::number(value, 'f', 1); };
    const int count = int(state.previewItems.size());
    // The first arg() fills %1; the call with three strings then fills %2 to %4 in one pass. The
    // heights are written with one decimal, so 252 appears as 252.0.
    Log::line(QStringLiteral("[PreviewPanel] update: itemCount=%1, contentHeight=%2, viewportHeight=%3, panelHeight=%4")
                  .arg(count)
                  .arg(decimal(CandidateAppearance::previewContentHeight(count)), decimal(look.previewViewportHeight),
                       decimal(frameGeometry().height())));
}

void CandidateWindow::applyHeader(const CandidateAppearance& look)
{
    views_.modeLabel->setText(look.modeLabelText);
    views_.modeLabel->setHoverColor(look.modeLabelHoverColor);
    views_.modeLabel->setVisible(look.modeLabelVisible);
    // The mark becomes a pixmap and other icons a text. A QLabel holds one or the other, and
    // setting one drops the other, so neither branch has to clear up after the last look.
    if (look.modeIcon == markIcon)
        views_.modeIconLabel->setPixmap(markPixmap(views_.modeIconLabel));
    else
        views_.modeIconLabel->setText(look.modeIcon);
    views_.modeIconLabel->setVisible(look.modeIconVisible);
    views_.smartModeIconView->setVisible(look.smartIconVisible);
    views_.searchField->setVisible(look.searchVisible);
    views_.searchField->setPlaceholderText(look.searchPlaceholder);
    views_.separator->setVisible(look.separatorVisible);
    views_.stackView->setVisible(!look.isPreview);
}

void CandidateWindow::applyFooter(const CandidateAppearance& look)
{
    views_.footerContainer->setVisible(look.footerVisible);
    views_.pasteAllButtonStack->setVisible(look.pasteAllVisible);
    for (QPushButton* button : {views_.pasteAllVerticalButton, views_.pasteAllInlineButton})
        button->setEnabled(look.pasteAllEnabled);
    views_.pasteAllVerticalButton->setToolTip(look.pasteAllVerticalToolTip);
    views_.pasteAllInlineButton->setToolTip(look.pasteAllInlineToolTip);
    applyAutoFillButton(look, look.autoFillVisible);
}

// Visibility comes as an argument of its own, so updateAutoFillFooterControls() can let its caller
// decide it while the title, enabled state and tooltip still come from the look.
void CandidateWindow::applyAutoFillButton(const CandidateAppearance& look, bool isVisible)
{
    views_.autoFillButton->setVisible(isVisible);
    setButtonTitle(views_.autoFillButton, look.autoFillTitle);
    views_.autoFillButton->setEnabled(look.autoFillEnabled);
    views_.autoFillButton->setToolTip(look.autoFillToolTip);
}

void CandidateWindow::updateAutoFillFooterControls(bool isVisible, const CandidatePopupState& state)
{
    // Makes a fresh look for this button alone and leaves renderedLook_ as it is, so a click on a
    // row still finds the item that was drawn there.
    applyAutoFillButton(CandidateAppearance::make(state, lookInputs(state)), isVisible);
}

void CandidateWindow::applyPreviewControls(const CandidateAppearance& look)
{
    // These views come and go with the preview as a whole. fillNextButton sits inside footerStack
    // and has a flag of its own, which takes effect only while the stack is shown.
    for (QWidget* view : std::initializer_list<QWidget*>{
             views_.formatButton, views_.backButton, views_.fillButtonBackground, views_.fillButton,
             views_.fillProgressRing, views_.previewScrollView, views_.previewStackView, views_.footerStack})
        view->setVisible(look.isPreview);
    views_.fillNextButton->setVisible(look.fillNextVisible);
    setButtonTitle(views_.fillButton, look.fillTitle);
    views_.fillButton->setEnabled(look.fillEnabled);
    setButtonTitle(views_.fillNextButton, look.fillNextTitle);
    views_.fillNextButton->setEnabled(look.fillNextEnabled);
    views_.formatButton->setEnabled(look.formatEnabled);
    setButtonTitle(views_.backButton, look.backTitle);
    views_.backButton->setEnabled(look.backEnabled);
    views_.previewScrollView->setVerticalScrollBarPolicy(look.previewScrollerVisible ? Qt::ScrollBarAsNeeded
                                                                                     : Qt::ScrollBarAlwaysOff);
    if (look.fillProgress)
        views_.fillProgressRing->setProgress(*look.fillProgress, true);
    else
        views_.fillProgressRing->setProgress(0, false);
}

void CandidateWindow::applyRows(const CandidateAppearance& look)
{
    for (int slot = 0; slot < CandidateAppearance::slotCount; ++slot) {
        CandidateRowView* view = views_.rowViews.at(slot);
        // Index n of the look always goes to view n, which the click handlers count on when they
        // look up the item again by slot.
        const CandidateAppearance::Row& row = look.rows[std::size_t(slot)];
        if (!row.isVisible) {
            view->hide();
            continue;
        }
        view->setContent(row.indexText, row.text, row.preview);
        view->isSelected = row.isSelected;
        // Selection belongs to the view in the slot, so moving it from one row to the next fades
        // the first out while the second fades in.
        view->updateSelectionState(true);
        // Shown after the new content is in, so a reused row does not appear with its former
        // texts, and before configureActions(), whose hover test counts only a visible row.
        view->show();
        view->configureActions(row.kind);
    }
}

void CandidateWindow::applyEmptyState(const CandidateAppearance& look)
{
    views_.noMatchesLabel->setVisible(look.noMatchesVisible);
    views_.noMatchesLabel->setText(look.noMatchesText);
}

// The window is the card plus the band below it: a card of 430 by 300 with an outset of 60 makes a
// window of 430 by 360, with the card at the top.
void CandidateWindow::applyPanelSize(const QSize& size, int bottomOutset)
{
    const QSize target(size.width(), size.height() + bottomOutset);
    // Both sizes are compared, because one window size can hold different cards: 300 with a band
    // of 60 and 360 with none both come to 360.
    if (QWidget::size() == target && views_.shadowContainer->size() == size)
        return;
    // Taken before resize(), since the new origin is worked out from the geometry the window had
    // until now.
    const QRect before = geometry();
    resize(target);
    views_.shadowContainer->setGeometry((target.width() - size.width()) / 2, 0, size.width(), size.height());
    move(PanelPlacement::resizedOrigin(before, target, visibleFrameForCurrentWindow()));
    // Comes before applyShape(), which reads the disc's geometry that layOutCard() sets.
    layOutCard();
    applyShape();
    keepFullyOnScreen();
}

// Places the views from the card's size alone, which it reads from shadowContainer. It also
// depends on which views are hidden, on the mode label's text and on renderedLook_, so it has to
// run again after a change to any of these, even at the same size. Right-hand views are measured
// back from the width and the footer up from the height.
void CandidateWindow::layOutCard()
{
    const QSize card = views_.shadowContainer->size();
    const int width = card.width();
    const int height = card.height();
    views_.containerView->setGeometry(0, 0, width, height);

    views_.modeIconLabel->setGeometry(modeIconRect);
    views_.smartModeIconView->setGeometry(modeIconRect);
    // The pill is as wide as its text plus 10, which leaves 5 on each side of the centred text.
    const int pillWidth = views_.modeLabel->fontMetrics().horizontalAdvance(views_.modeLabel->text()) + 10;
    const int pillHeight = 14;
    views_.modeLabel->setGeometry(width - 8 - pillWidth, headerCentreY - pillHeight / 2, pillWidth, pillHeight);
    // QRect::right() is the last column inside the rectangle, 27 here. Adding 1 gives the true
    // edge at 28, and the gap of 6 puts the field at 34.
    const int searchLeft = modeIconRect.right() + 1 + 6;
    // A hidden mode label keeps its old geometry, so its position is used only while it is shown;
    // otherwise the field runs on to 12 from the card's right edge.
    const int searchRight = (views_.modeLabel->isHidden() ? width - 8 : views_.modeLabel->x()) - 4;
    views_.searchField->setGeometry(searchLeft, headerCentreY - 10, std::max(0, searchRight - searchLeft), 20);
    views_.separator->setGeometry(0, separatorY, width, 1);

    // In a card 190 high the footer starts at 190 - 4 - 18 = 168, and the list's container runs
    // from the separator at 29 to 166, which is 2 above it.
    const int footerTop = height - footerBottomMargin - footerHeight;
    views_.stackView->setGeometry(0, separatorY, width, std::max(0, footerTop - 2 - separatorY));
    // Rows are placed in the container's coordinates, which begin at the separator: the first row
    // lies at 34 - 29 = 5 and the next at 5 + 28 + 4 = 37.
    int rowTop = rowsTop - separatorY;
    for (CandidateRowView* row : views_.rowViews) {
        // A hidden row takes no room, so the visible ones follow each other without a gap.
        if (row->isHidden())
            continue;
        // Leaves 8 free on the left and 4 on the right: a row is 218 wide in a card of 230.
        row->setGeometry(rowsLeft, rowTop, width - 12, CandidateRowView::rowHeight);
        rowTop += CandidateRowView::rowHeight + rowSpacing;
    }

    const int labelHeight = views_.noMatchesLabel->sizeHint().height();
    // The centred place counts only for the list. In the other case the label goes 24 below the
    // separator, at 53.
    if (renderedLook_.noMatchesCentred && !renderedLook_.isPreview)
        views_.noMatchesLabel->setGeometry(0, (height - labelHeight) / 2, width, labelHeight);
    else
        views_.noMatchesLabel->setGeometry(0, separatorY + noMatchesTopOffset, width, labelHeight);

    views_.footerContainer->setGeometry(0, footerTop, width, footerHeight);
    const int stackWidth = 2 * footerIconButtonSize.width() + 4;
    views_.pasteAllButtonStack->setGeometry(width - 10 - stackWidth, 0, stackWidth, footerHeight);
    views_.pasteAllVerticalButton->move(0, 0);
    views_.pasteAllInlineButton->move(footerIconButtonSize.width() + 4, 0);
    views_.autoFillButton->setGeometry(
        QRect(QPoint(width - 10 - autoFillButtonSize.width(), 0), autoFillButtonSize));
    // Keeps clear of the wider of the two controls at the right end, whichever of them is shown,
    // so the label does not change its width with them. In a card 230 wide that is 230 - 10 - 70 -
    // 8 = 142, and the label, which starts at 10, is 132 wide.
    const int footerLabelRight = width - 10 - std::max(stackWidth, autoFillButtonSize.width()) - 8;
    views_.footerLabel->setGeometry(10, 0, std::max(0, footerLabelRight - 10), footerHeight);

    views_.backButton->setGeometry(QRect(QPoint(width - 10 - previewPillSize.width(), 10), previewPillSize));
    // Measured from the Close button, so that one is placed first: in a card 430 wide it lies at
    // 346 and this one at 346 - 4 - 74 = 268.
    views_.formatButton->setGeometry(
        QRect(QPoint(views_.backButton->x() - 4 - previewPillSize.width(), 10), previewPillSize));
    // The height comes from the look, not from the card, so renderedLook_ has to be up to date by
    // now.
    views_.previewScrollView->setGeometry(previewSideMargin, previewTop, width - 2 * previewSideMargin,
                                          renderedLook_.previewViewportHeight);
    views_.footerStack->setGeometry(
        QRect(QPoint(width - 12 - fillNextSize.width(), height - 12 - fillNextSize.height()), fillNextSize));
    views_.fillNextButton->setGeometry(QRect(QPoint(0, 0), fillNextSize));

    // The Fill views belong to the window, so the card's own position is added. The centre lies on
    // the card's bottom edge: half of each shape overlaps the card and half hangs below. The disc
    // reaches 42 down, which fits in the 60 of previewBottomOutset.
    const QPoint fillCentre = views_.shadowContainer->geometry().topLeft() + QPoint(width / 2, height);
    views_.fillButton->setGeometry(centredSquare(fillCentre, fillButtonSide));
    views_.fillButtonBackground->setGeometry(centredSquare(fillCentre, fillDiscSide));
    views_.fillProgressRing->setGeometry(centredSquare(fillCentre, fillRingSide));
}

QRegion CandidateWindow::shape() const
{
    QPainterPath card;
    card.addRoundedRect(QRectF(views_.shadowContainer->geometry()), cornerRadius, cornerRadius);
    // A region is made of whole pixels, so the points of the rounded outline are rounded to
    // integers here.
    QRegion region(card.toFillPolygon().toPolygon());
    // The disc is a region of its own: one polygon around both outlines would leave out, by the even-odd
    // rule, the half of the disc that overlaps the card, and the Fill button's title with it.
    if (renderedLook_.isPreview)
        region += QRegion(views_.fillButtonBackground->geometry(), QRegion::Ellipse);
    return region;
}

// A mask does not follow the window's size, so applyPanelSize() calls this after each resize and
// after the disc has been placed.
void CandidateWindow::applyShape()
{
    // Without a compositor translucent pixels turn black: the window is cut to its card instead.
    if (!testAttribute(Qt::WA_TranslucentBackground))
        setMask(shape());
}

// The window itself paints nothing but this shadow. Child widgets are drawn over their parent, so
// the card and the Fill button cover the part that lies beneath them.
void CandidateWindow::paintEvent(QPaintEvent*)
{
    if (!renderedLook_.isPreview || !testAttribute(Qt::WA_TranslucentBackground))
        return;
    // The card's shadow shows in the band below it that holds the Fill button.
    QPainter painter(this);
    const QRectF card = views_.shadowContainer->geometry();
    SoftGlow::paint(painter, card, QColor::fromRgbF(0, 0, 0, float(shadowOpacity)), shadowRadius,
                    QPointF(0, shadowOffset), [&](QPainter& target) {
                        // The same rounded rectangle as in shape(), so the shadow's corners match
                        // those of the card.
                        QPainterPath path;
                        path.addRoundedRect(card, cornerRadius, cornerRadius);
                        target.fillPath(path, Qt::black);
                    });
}
