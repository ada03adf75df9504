// Construction and rendering of the paste panel's window.
#include "panel/window/CandidateWindow.h"

#include "common/DevConfig.h"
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
#include "panel/widgets/PillButton.h"
#include "panel/widgets/PanelText.h"
#include "panel/widgets/SmartSearchIconView.h"
#include "panel/widgets/SoftGlow.h"
#include "panel/preview/FormatPanel.h"
#include "panel/preview/PreviewRowView.h"
#include "panel/preview/PreviewRowsView.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "smartfill/SmartFillExecutor.h"
#include "smartfill/bridge/GoogleSheetsContextStore.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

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
constexpr int fillDiscSide = 84;
constexpr int fillRingSide = 76;
// The card's shadow, below it.
constexpr double shadowOpacity = 0.35;
constexpr int shadowOffset = 6;
constexpr double shadowRadius = 12;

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

CandidateWindow::CandidateWindow()
    : CandidateWindow(SmartFillExecutor::shared(), GoogleSheetsContextStore::shared())
{
}

CandidateWindow::CandidateWindow(SmartFillExecutor& executor, GoogleSheetsContextStore& contexts)
    : QWidget(nullptr,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint
                  | Qt::NoDropShadowWindowHint)
    , previewFill(fillWindow(), executor, contexts)
{
    setWindowTitle(QStringLiteral("Vendrigal Paste Panel"));
    // Shown without activation; show() hands the panel the keyboard itself.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::StrongFocus);
    const platform::Platform& current = platform::Platform::current();
    if (!current.desktop || current.desktop->hasCompositor())
        setAttribute(Qt::WA_TranslucentBackground);
    buildViews();
    wireCallbacks();
    resize(CandidateAppearance::listWidth, 190);
    shadowContainer->setGeometry(0, 0, CandidateAppearance::listWidth, 190);
    layOutCard();
    applyShape();
}

CandidateWindow::~CandidateWindow()
{
    qApp->removeEventFilter(this);
    delete formatPanel;
}

void CandidateWindow::buildViews()
{
    shadowContainer = new ExtendedHitTestView(this);
    containerView = new GradientBackgroundView(shadowContainer);
    containerView->cornerRadius = cornerRadius;
    containerView->borderWidth = 0.5;
    containerView->borderColor = PanelPalette::border();

    modeIconLabel = new QLabel(containerView);
    modeIconLabel->setFont(systemFont(14, QFont::Bold));
    modeIconLabel->setAlignment(Qt::AlignCenter);
    setTextColour(modeIconLabel, PanelPalette::white());

    smartModeIconView = new SmartSearchIconView(containerView);
    smartModeIconView->hide();

    searchField = new QLineEdit(containerView);
    searchField->setFont(systemFont(13, QFont::DemiBold));
    searchField->setFrame(false);
    searchField->setPlaceholderText(QStringLiteral("Snippet trigger..."));
    searchField->setAttribute(Qt::WA_MacShowFocusRect, false);
    {
        QPalette colours = searchField->palette();
        colours.setColor(QPalette::Text, PanelPalette::softWhite());
        colours.setColor(QPalette::Base, Qt::transparent);
        colours.setColor(QPalette::PlaceholderText, QColor::fromRgbF(1, 1, 1, 0.45f));
        searchField->setPalette(colours);
    }

    modeLabel = new InteractiveLabel(containerView);
    modeLabel->setFont(systemFont(10, QFont::Bold));
    modeLabel->setAlignment(Qt::AlignCenter);
    modeLabel->setBaseColor(PanelPalette::white());
    modeLabel->setHoverColor(PanelPalette::queueAccent());
    modeLabel->fillColor = PanelPalette::controlFill();
    modeLabel->cornerRadius = 4;
    modeLabel->setToolTip(QStringLiteral("Switch Queue / Smart Source (Tab)"));

    separator = new QFrame(containerView);
    separator->setFrameShape(QFrame::NoFrame);
    separator->setAutoFillBackground(true);
    {
        QPalette colours = separator->palette();
        colours.setColor(QPalette::Window, QColor::fromRgbF(1, 1, 1, 0.15f));
        separator->setPalette(colours);
    }

    stackView = new QWidget(containerView);
    for (int slot = 0; slot < CandidateAppearance::slotCount; ++slot) {
        auto* row = new CandidateRowView(stackView);
        row->hide();
        rowViews.append(row);
    }

    noMatchesLabel = new QLabel(QStringLiteral("No matches"), containerView);
    noMatchesLabel->setFont(systemFont(13, QFont::DemiBold));
    noMatchesLabel->setAlignment(Qt::AlignCenter);
    setTextColour(noMatchesLabel, PanelPalette::softWhite());
    noMatchesLabel->hide();

    formatButton = pillButton(QStringLiteral("Format"), containerView, 11, QStringLiteral("Format Rules"));
    backButton = pillButton(QStringLiteral("Close"), containerView, 11, QStringLiteral("Close Preview (Esc)"));

    previewStackView = new PreviewRowsView;
    previewStackView->setSpacing(0);
    previewStackView->setEdgeInsets(QMargins(8, 4, 8, 4));
    previewScrollView = new QScrollArea(containerView);
    previewScrollView->setFrameShape(QFrame::NoFrame);
    previewScrollView->setWidgetResizable(true);
    previewScrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    previewScrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    previewScrollView->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    previewScrollView->setWidget(previewStackView);
    previewScrollView->hide();
    previewStackView->hide();

    footerStack = new QWidget(containerView);
    fillNextButton = pillButton(QStringLiteral("Fill & Next Row"), footerStack, 11,
                                QStringLiteral("Fill and move to the next row or column (Ctrl+Enter)"));

    footerContainer = new QWidget(containerView);
    footerLabel = new InteractiveLabel(footerContainer);
    footerLabel->setFont(systemFont(11, QFont::Medium));
    footerLabel->setBaseColor(QColor::fromRgbF(1, 1, 1, 0.3f));
    footerLabel->setHoverColor(QColor::fromRgbF(1, 1, 1, 0.55f));
    footerLabel->setToolTip(QStringLiteral("Quit Vendrigal (Ctrl+Q)"));
    pasteAllButtonStack = new QWidget(footerContainer);
    pasteAllVerticalButton = new QPushButton(QStringLiteral("↓"), pasteAllButtonStack);
    pasteAllInlineButton = new QPushButton(QStringLiteral("→"), pasteAllButtonStack);
    for (QPushButton* button : {pasteAllVerticalButton, pasteAllInlineButton}) {
        styleFlatButton(button, 13, QFont::Bold, 5, PanelPalette::softWhite(), PanelPalette::controlFill());
        button->setFixedSize(footerIconButtonSize);
    }
    autoFillButton = pillButton(QStringLiteral("Auto Fill"), footerContainer, 10,
                                QStringLiteral("Repeat Smart Fill Row and Fill & Next Row"));

    // Outside the card, so the Fill button can hang below it; the ring is drawn above the button.
    fillButtonBackground = new FillButtonBackgroundView(this);
    fillButton = new HoverButton(QStringLiteral("Fill"), this);
    styleFlatButton(fillButton, 12, QFont::Bold, fillButtonSide / 2, PanelPalette::white(), Qt::transparent);
    fillButton->setToolTip(QStringLiteral("Fill (Enter)"));
    fillProgressRing = new FillProgressRingView(this);
    for (QWidget* view : std::initializer_list<QWidget*>{formatButton, backButton, footerStack, fillButtonBackground,
                                                         fillButton, fillProgressRing})
        view->hide();
}

void CandidateWindow::wireCallbacks()
{
    const QPointer<CandidateWindow> weak(this);
    modeLabel->onClick = [weak] {
        if (weak && weak->appDelegate)
            weak->appDelegate->controller().switchMode();
    };
    footerLabel->onClick = [weak] {
        if (weak && weak->appDelegate)
            weak->appDelegate->quit();
    };
    for (int slot = 0; slot < rowViews.size(); ++slot) {
        rowViews.at(slot)->onActionClicked = [weak, slot](const QString& action) {
            if (weak)
                weak->handleRowAction(slot, action);
        };
    }
    previewViewModel.onValueChanged = [weak](const QUuid& id, const QString& value) {
        if (weak && weak->appDelegate)
            weak->appDelegate->controller().updatePreviewItem(id, value, std::nullopt);
    };
    previewViewModel.onEnabledChanged = [weak](const QUuid& id, bool enabled) {
        if (weak && weak->appDelegate)
            weak->appDelegate->controller().updatePreviewItem(id, std::nullopt, enabled);
    };
    connect(searchField, &QLineEdit::textEdited, this, &CandidateWindow::controlTextDidChange);
    connect(formatButton, &QPushButton::clicked, this, &CandidateWindow::didClickFormat);
    connect(backButton, &QPushButton::clicked, this, &CandidateWindow::didClickBack);
    connect(fillButton, &QPushButton::clicked, this, &CandidateWindow::didClickFill);
    connect(fillNextButton, &QPushButton::clicked, this, &CandidateWindow::didClickFillNext);
    connect(autoFillButton, &QPushButton::clicked, this, &CandidateWindow::didClickAutoFill);
    connect(pasteAllVerticalButton, &QPushButton::clicked, this, &CandidateWindow::didClickPasteAllVertical);
    connect(pasteAllInlineButton, &QPushButton::clicked, this, &CandidateWindow::didClickPasteAllInline);
    fillButton->onHoverChanged = [weak](bool hovered) {
        if (weak)
            weak->fillProgressRing->setHovered(hovered);
    };
}

CandidateAppearance::Inputs CandidateWindow::lookInputs(const CandidatePopupState& state) const
{
    CandidateAppearance::Inputs inputs;
    inputs.isFilling = previewFill.isFilling;
    inputs.isApplyingFormat = isApplyingFormat;
    inputs.isAutoFilling = previewFill.isAutoFilling;
    inputs.hasHost = appDelegate != nullptr;
    if (!appDelegate)
        return inputs;
    inputs.queueIsEmpty = appDelegate->isQueueEmpty();
    inputs.pasteAllVerticalKeys = appDelegate->pasteAllKeys(CandidatePanelHost::PasteAll::vertical);
    inputs.pasteAllInlineKeys = appDelegate->pasteAllKeys(CandidatePanelHost::PasteAll::inlined);
    if (state.smartFillMode)
        inputs.hasContinuationSource
            = appDelegate->controller().continuationSourceForCurrentPreview(*state.smartFillMode).has_value();
    return inputs;
}

void CandidateWindow::update(const CandidatePopupState& state)
{
    previewViewModel.update(state);
    const CandidateAppearance look = CandidateAppearance::make(state, lookInputs(state));
    renderedState_ = state;
    renderedLook_ = look;

    containerView->setStyle(look.cardStyle);
    applyHeader(look);
    // The search field shows the state's search text when the mode changes (Tab keeps or empties it);
    // while the user types, the field leads and the state follows.
    if (renderedMode_ != state.mode && searchField->text() != state.query)
        searchField->setText(state.query);
    renderedMode_ = state.mode;
    applyFooter(look);
    applyPreviewControls(look);

    if (look.isPreview) {
        applyPanelSize(look.cardSize, look.bottomOutset);
        if (formatPanel && formatPanel->isVisible()) {
            configureFormatPanel();
            placeFormatPanel();
        }
        rebuildPreviewRows(previewViewModel);
        logPreviewLayout(state, look);
        for (CandidateRowView* row : rowViews)
            row->hide();
    } else {
        orderOutFormatPanel();
        lastRenderedPreviewIDs.clear();
        for (PreviewRowView* row : previewRowViews)
            row->hide();
        previewScrollView->hide();
        previewStackView->hide();
        applyPanelSize(look.cardSize, look.bottomOutset);
        applyRows(look);
    }
    applyEmptyState(look);
    layOutCard();
    footerLabel->setText(look.footerText);
    handleAutoFillUpdate(state);
}

void CandidateWindow::logPreviewLayout(const CandidatePopupState& state, const CandidateAppearance& look) const
{
    if (!DevConfig::isDebugMenuEnabled())
        return;
    const auto decimal = [](double value) { return QString::number(value, 'f', 1); };
    const int count = int(state.previewItems.size());
    Log::line(QStringLiteral("[PreviewPanel] update: itemCount=%1, contentHeight=%2, viewportHeight=%3, panelHeight=%4")
                  .arg(count)
                  .arg(decimal(CandidateAppearance::previewContentHeight(count)), decimal(look.previewViewportHeight),
                       decimal(frameGeometry().height())));
}

void CandidateWindow::applyHeader(const CandidateAppearance& look)
{
    modeLabel->setText(look.modeLabelText);
    modeLabel->setHoverColor(look.modeLabelHoverColor);
    modeLabel->setVisible(look.modeLabelVisible);
    modeIconLabel->setText(look.modeIcon);
    modeIconLabel->setVisible(look.modeIconVisible);
    smartModeIconView->setVisible(look.smartIconVisible);
    searchField->setVisible(look.searchVisible);
    searchField->setPlaceholderText(look.searchPlaceholder);
    separator->setVisible(look.separatorVisible);
    stackView->setVisible(!look.isPreview);
}

void CandidateWindow::applyFooter(const CandidateAppearance& look)
{
    footerContainer->setVisible(look.footerVisible);
    pasteAllButtonStack->setVisible(look.pasteAllVisible);
    for (QPushButton* button : {pasteAllVerticalButton, pasteAllInlineButton})
        button->setEnabled(look.pasteAllEnabled);
    pasteAllVerticalButton->setToolTip(look.pasteAllVerticalToolTip);
    pasteAllInlineButton->setToolTip(look.pasteAllInlineToolTip);
    applyAutoFillButton(look, look.autoFillVisible);
}

void CandidateWindow::applyAutoFillButton(const CandidateAppearance& look, bool isVisible)
{
    autoFillButton->setVisible(isVisible);
    setButtonTitle(autoFillButton, look.autoFillTitle);
    autoFillButton->setEnabled(look.autoFillEnabled);
    autoFillButton->setToolTip(look.autoFillToolTip);
}

void CandidateWindow::updateAutoFillFooterControls(bool isVisible, const CandidatePopupState& state)
{
    applyAutoFillButton(CandidateAppearance::make(state, lookInputs(state)), isVisible);
}

void CandidateWindow::applyPreviewControls(const CandidateAppearance& look)
{
    for (QWidget* view : std::initializer_list<QWidget*>{formatButton, backButton, fillButtonBackground, fillButton,
                                                         fillProgressRing, previewScrollView, previewStackView,
                                                         footerStack})
        view->setVisible(look.isPreview);
    fillNextButton->setVisible(look.fillNextVisible);
    setButtonTitle(fillButton, look.fillTitle);
    fillButton->setEnabled(look.fillEnabled);
    setButtonTitle(fillNextButton, look.fillNextTitle);
    fillNextButton->setEnabled(look.fillNextEnabled);
    formatButton->setEnabled(look.formatEnabled);
    setButtonTitle(backButton, look.backTitle);
    backButton->setEnabled(look.backEnabled);
    previewScrollView->setVerticalScrollBarPolicy(look.previewScrollerVisible ? Qt::ScrollBarAsNeeded
                                                                              : Qt::ScrollBarAlwaysOff);
    if (look.fillProgress)
        fillProgressRing->setProgress(*look.fillProgress, true);
    else
        fillProgressRing->setProgress(0, false);
}

void CandidateWindow::applyRows(const CandidateAppearance& look)
{
    const QPointer<CandidateWindow> weak(this);
    for (int slot = 0; slot < CandidateAppearance::slotCount; ++slot) {
        CandidateRowView* view = rowViews.at(slot);
        const CandidateAppearance::Row& row = look.rows[std::size_t(slot)];
        if (!row.isVisible) {
            view->hide();
            view->onClick = nullptr;
            continue;
        }
        view->setContent(row.indexText, row.text, row.preview);
        view->isSelected = row.isSelected;
        view->updateSelectionState(true);
        view->show();
        view->configureActions(row.kind);
        view->onClick = [weak, index = row.index] {
            if (weak)
                weak->rowClicked(index);
        };
    }
}

void CandidateWindow::applyEmptyState(const CandidateAppearance& look)
{
    noMatchesLabel->setVisible(look.noMatchesVisible);
    noMatchesLabel->setText(look.noMatchesText);
}

void CandidateWindow::applyPanelSize(const QSize& size, int bottomOutset)
{
    const QSize target(size.width(), size.height() + bottomOutset);
    if (QWidget::size() == target && shadowContainer->size() == size)
        return;
    const QRect before = geometry();
    resize(target);
    shadowContainer->setGeometry((target.width() - size.width()) / 2, 0, size.width(), size.height());
    move(PanelPlacement::resizedOrigin(before, target, visibleFrameForCurrentWindow()));
    layOutCard();
    applyShape();
    keepFullyOnScreen();
}

void CandidateWindow::layOutCard()
{
    const QSize card = shadowContainer->size();
    const int width = card.width();
    const int height = card.height();
    containerView->setGeometry(0, 0, width, height);

    modeIconLabel->setGeometry(modeIconRect);
    smartModeIconView->setGeometry(modeIconRect);
    const int pillWidth = modeLabel->fontMetrics().horizontalAdvance(modeLabel->text()) + 10;
    const int pillHeight = 14;
    modeLabel->setGeometry(width - 8 - pillWidth, headerCentreY - pillHeight / 2, pillWidth, pillHeight);
    const int searchLeft = modeIconRect.right() + 1 + 6;
    const int searchRight = (modeLabel->isHidden() ? width - 8 : modeLabel->x()) - 4;
    searchField->setGeometry(searchLeft, headerCentreY - 10, std::max(0, searchRight - searchLeft), 20);
    separator->setGeometry(0, separatorY, width, 1);

    const int footerTop = height - footerBottomMargin - footerHeight;
    stackView->setGeometry(0, separatorY, width, std::max(0, footerTop - 2 - separatorY));
    int rowTop = rowsTop - separatorY;
    for (CandidateRowView* row : rowViews) {
        if (row->isHidden())
            continue;
        row->setGeometry(rowsLeft, rowTop, width - 12, CandidateRowView::rowHeight);
        rowTop += CandidateRowView::rowHeight + rowSpacing;
    }

    const int labelHeight = noMatchesLabel->sizeHint().height();
    if (renderedLook_.noMatchesCentred && !renderedLook_.isPreview)
        noMatchesLabel->setGeometry(0, (height - labelHeight) / 2, width, labelHeight);
    else
        noMatchesLabel->setGeometry(0, separatorY + noMatchesTopOffset, width, labelHeight);

    footerContainer->setGeometry(0, footerTop, width, footerHeight);
    const int stackWidth = 2 * footerIconButtonSize.width() + 4;
    pasteAllButtonStack->setGeometry(width - 10 - stackWidth, 0, stackWidth, footerHeight);
    pasteAllVerticalButton->move(0, 0);
    pasteAllInlineButton->move(footerIconButtonSize.width() + 4, 0);
    autoFillButton->setGeometry(QRect(QPoint(width - 10 - autoFillButtonSize.width(), 0), autoFillButtonSize));
    const int footerLabelRight = width - 10 - std::max(stackWidth, autoFillButtonSize.width()) - 8;
    footerLabel->setGeometry(10, 0, std::max(0, footerLabelRight - 10), footerHeight);

    backButton->setGeometry(QRect(QPoint(width - 10 - previewPillSize.width(), 10), previewPillSize));
    formatButton->setGeometry(QRect(QPoint(backButton->x() - 4 - previewPillSize.width(), 10), previewPillSize));
    previewScrollView->setGeometry(previewSideMargin, previewTop, width - 2 * previewSideMargin,
                                   renderedLook_.previewViewportHeight);
    footerStack->setGeometry(QRect(QPoint(width - 12 - fillNextSize.width(), height - 12 - fillNextSize.height()),
                                   fillNextSize));
    fillNextButton->setGeometry(QRect(QPoint(0, 0), fillNextSize));

    const QPoint fillCentre = shadowContainer->geometry().topLeft() + QPoint(width / 2, height);
    fillButton->setGeometry(centredSquare(fillCentre, fillButtonSide));
    fillButtonBackground->setGeometry(centredSquare(fillCentre, fillDiscSide));
    fillProgressRing->setGeometry(centredSquare(fillCentre, fillRingSide));
}

QRegion CandidateWindow::shape() const
{
    QPainterPath card;
    card.addRoundedRect(QRectF(shadowContainer->geometry()), cornerRadius, cornerRadius);
    QRegion region(card.toFillPolygon().toPolygon());
    // The disc is a region of its own: one polygon around both outlines would leave out, by the even-odd
    // rule, the half of the disc that overlaps the card, and the Fill button's title with it.
    if (renderedLook_.isPreview)
        region += QRegion(fillButtonBackground->geometry(), QRegion::Ellipse);
    return region;
}

void CandidateWindow::applyShape()
{
    // Without a compositor translucent pixels turn black: the window is cut to its card instead.
    if (!testAttribute(Qt::WA_TranslucentBackground))
        setMask(shape());
}

void CandidateWindow::paintEvent(QPaintEvent*)
{
    if (!renderedLook_.isPreview || !testAttribute(Qt::WA_TranslucentBackground))
        return;
    // The card's shadow shows in the band below it that holds the Fill button.
    QPainter painter(this);
    const QRectF card = shadowContainer->geometry();
    SoftGlow::paint(painter, card, QColor::fromRgbF(0, 0, 0, float(shadowOpacity)), shadowRadius,
                    QPointF(0, shadowOffset), [&](QPainter& target) {
                        QPainterPath path;
                        path.addRoundedRect(card, cornerRadius, cornerRadius);
                        target.fillPath(path, Qt::black);
                    });
}
