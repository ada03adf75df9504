/*
 * Draws one list row and places its labels and buttons by hand, without a Qt layout. New texts, a
 * new kind of item and a change of hover all end in layOut(), which shares out the width: the
 * buttons first, then the text, then the preview. Selection runs apart from that, as an amount
 * from 0 to 1 from which paintEvent() mixes the fill and applySelectionAmount() the labels'
 * colour. Presses leave the row as signals.
 */
#include "panel/window/CandidateRowView.h"

#include "panel/widgets/PanelPalette.h"
#include "panel/widgets/PillButton.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int buttonWidth = 18;
constexpr int buttonHeight = 16;
constexpr int buttonSpacing = 2;
constexpr int trailingMargin = 8;
constexpr int leadingMargin = 10;
constexpr int contentSpacing = 8;
constexpr int indexWidth = 18;
// The three Smart Source buttons with room around them.
constexpr int sourceActionsWidth = 62;

// Blends channel by channel, alpha included: 0 gives `from` and 1 gives `to`. With an amount of
// 0.25 a channel going from 0.2 to 0.6 becomes 0.3. The amount is not clamped, so callers keep it
// within 0 to 1.
QColor mixed(const QColor& from, const QColor& to, double amount)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * amount),
                            float(from.greenF() + (to.greenF() - from.greenF()) * amount),
                            float(from.blueF() + (to.blueF() - from.blueF()) * amount),
                            float(from.alphaF() + (to.alphaF() - from.alphaF()) * amount));
}

QLabel* makeLabel(QWidget* parent, int pixelSize, QFont::Weight weight)
{
    auto* label = new QLabel(parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    // Without this QLabel would guess the format, and a text that looks like HTML would be shown
    // as rich text.
    label->setTextFormat(Qt::PlainText);
    // Lets a press on the text reach the row's own mousePressEvent().
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

// Members are initialised in the order the header declares them, so actionStack has to stay
// declared above the buttons that take it as their parent. Hiding the stack then hides whichever
// buttons it holds.
CandidateRowView::CandidateRowView(QWidget* parent)
    : QWidget(parent)
    , indexLabel(makeLabel(this, 13, QFont::Normal))
    , textLabel(makeLabel(this, 13, QFont::Bold))
    , previewLabel(makeLabel(this, 11, QFont::Medium))
    , actionStack(new QWidget(this))
    , cellButton(new QPushButton(QStringLiteral("□"), actionStack))
    , columnButton(new QPushButton(QStringLiteral("↓"), actionStack))
    , rowButton(new QPushButton(QStringLiteral("→"), actionStack))
    , saveSnippetButton(new QPushButton(QStringLiteral("+"), actionStack))
{
    setFixedHeight(rowHeight);
    setCursor(Qt::PointingHandCursor);
    configureActionButton(cellButton, QStringLiteral("cell"), QStringLiteral("Fill Cell (Enter)"));
    configureActionButton(columnButton, QStringLiteral("column"), QStringLiteral("Fill Column (Ctrl+↓)"));
    configureActionButton(rowButton, QStringLiteral("row"), QStringLiteral("Fill Row (Ctrl+→)"));
    configureActionButton(saveSnippetButton, QStringLiteral("snippet"), QStringLiteral("Save as Snippet (Ctrl+S)"));
    selectionAnimation_.setDuration(100);
    selectionAnimation_.setEasingCurve(QEasingCurve::OutQuad);
    connect(&selectionAnimation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { applySelectionAmount(value.toDouble()); });
    // Gives the labels their unselected colour now; otherwise they would keep the default palette
    // until the first selection update.
    applySelectionAmount(0);
    updateActionVisibility(false);
}

void CandidateRowView::configureActionButton(QPushButton* button, const QString& identifier, const QString& toolTip)
{
    styleFlatButton(button, 11, QFont::Bold, 4, PanelPalette::softWhite(), PanelPalette::controlFill());
    button->setFixedSize(buttonWidth, buttonHeight);
    button->setToolTip(toolTip);
    // At once on the press, as a press on the row itself acts.
    connect(button, &QPushButton::pressed, this, [this, identifier] { Q_EMIT actionClicked(identifier); });
}

// Keeps the full texts, because the labels hold only what fits: layOut() cuts them anew from these
// at each width. A missing preview is stored as an empty text, and the label's visibility tells
// the two apart.
void CandidateRowView::setContent(const QString& index, const QString& text, const std::optional<QString>& preview)
{
    indexLabel->setText(index);
    text_ = text;
    preview_ = preview.value_or(QString());
    previewLabel->setVisible(preview.has_value());
    layOut();
}

void CandidateRowView::configureActions(CandidateAppearance::RowKind kind)
{
    using Kind = CandidateAppearance::RowKind;
    hasActionControls = kind != Kind::snippet;
    if (kind == Kind::smartSource) {
        // Three buttons of 18 with two gaps of 2 take 58 of this width. layOut() places them from
        // the left, so the other 4 stay free at the right.
        actionControlsWidth = sourceActionsWidth;
        cellButton->show();
        columnButton->show();
        rowButton->show();
        saveSnippetButton->hide();
    } else if (kind == Kind::queue) {
        actionControlsWidth = buttonWidth;
        cellButton->hide();
        columnButton->hide();
        rowButton->hide();
        saveSnippetButton->show();
    } else {
        // The buttons keep their last shown or hidden state here. That does not matter, since the
        // stack around them stays hidden while hasActionControls is false.
        actionControlsWidth = 0;
    }
    // Has to come before updateActionVisibility(), which reads the hover state set here.
    refreshHoverState();
    updateActionVisibility(false);
}

void CandidateRowView::refreshHoverState()
{
    // A row that is not visible counts as not hovered, so a caller shows the row before it calls
    // configureActions().
    isHoveringRow = window() && isVisible() && rect().contains(mapFromGlobal(QCursor::pos()));
}

void CandidateRowView::updateActionVisibility(bool)
{
    const bool shows = hasActionControls && isHoveringRow;
    actionStack->setVisible(shows);
    // Follows setVisible(), because layOut() gives the buttons' width to the text when the stack
    // is hidden.
    layOut();
}

void CandidateRowView::updateSelectionState(bool animated)
{
    const double target = isSelected ? 1.0 : 0.0;
    // A running animation would overwrite the amount set below with its next value. The new one
    // starts from the current amount, so a selection taken back at 0.4 fades out from 0.4 without
    // a jump.
    selectionAnimation_.stop();
    if (!animated || target == selectionAmount_) {
        applySelectionAmount(target);
        return;
    }
    selectionAnimation_.setStartValue(selectionAmount_);
    selectionAnimation_.setEndValue(target);
    selectionAnimation_.start();
}

void CandidateRowView::applySelectionAmount(double amount)
{
    selectionAmount_ = amount;
    const QColor colour = labelColor();
    for (QLabel* label : {indexLabel, textLabel, previewLabel}) {
        QPalette colours = label->palette();
        colours.setColor(QPalette::WindowText, colour);
        label->setPalette(colours);
    }
    // The labels repaint through their palettes; the fill is drawn by paintEvent() and needs this
    // call.
    update();
}

QColor CandidateRowView::backgroundColor() const
{
    // Starts from the selected fill at zero alpha, not from transparent black, so only the opacity
    // changes during the fade and the hue stays the same.
    QColor clear = PanelPalette::selectedFill();
    clear.setAlphaF(0);
    return mixed(clear, PanelPalette::selectedFill(), selectionAmount_);
}

QColor CandidateRowView::labelColor() const
{
    return mixed(PanelPalette::softWhite(), PanelPalette::white(), selectionAmount_);
}

void CandidateRowView::layOut()
{
    // isHidden() reads the stack's own flag, so the result is right even while the row or the
    // window is not on screen.
    const int shownWidth = actionStack->isHidden() ? 0 : actionControlsWidth;
    const int stackLeft = width() - trailingMargin - shownWidth;
    actionStack->setGeometry(stackLeft, (height() - buttonHeight) / 2, shownWidth, buttonHeight);
    int x = 0;
    for (QPushButton* button : {cellButton, columnButton, rowButton, saveSnippetButton}) {
        if (button->isHidden())
            continue;
        button->move(x, 0);
        x += buttonWidth + buttonSpacing;
    }

    // The text keeps its width before the preview does: the preview gives way first.
    const int contentRight = stackLeft - (shownWidth > 0 ? contentSpacing : 0);
    indexLabel->setGeometry(leadingMargin, 0, indexWidth, height());
    const int textLeft = leadingMargin + indexWidth + contentSpacing;
    // In a row 218 wide the text starts at 36. Without buttons it may run to 210, which leaves
    // 174; with the Smart Source buttons the stack starts at 148, the content ends at 140 and 104
    // is left.
    const int available = std::max(0, contentRight - textLeft);
    const QFontMetrics textMetrics(textLabel->font());
    const QString shownText = textMetrics.elidedText(text_, Qt::ElideRight, available);
    // One pixel more than the advance, which is rounded, so a text that fits is never cut.
    const int textWidth = std::min(available, textMetrics.horizontalAdvance(shownText) + 1);
    textLabel->setGeometry(textLeft, 0, textWidth, height());
    textLabel->setText(shownText);
    // isVisibleTo() asks whether the label would show with the row, which matters because
    // setContent() can run while the row is still hidden.
    if (previewLabel->isVisibleTo(this)) {
        const int previewLeft = textLeft + textWidth + contentSpacing;
        // Falls to zero once the text takes up the room, and the preview is then not seen.
        const int previewWidth = std::max(0, contentRight - previewLeft);
        previewLabel->setGeometry(previewLeft, 0, previewWidth, height());
        previewLabel->setText(QFontMetrics(previewLabel->font()).elidedText(preview_, Qt::ElideRight, previewWidth));
    }
}

void CandidateRowView::enterEvent(QEnterEvent* event)
{
    isHoveringRow = true;
    updateActionVisibility(true);
    QWidget::enterEvent(event);
}

void CandidateRowView::leaveEvent(QEvent* event)
{
    isHoveringRow = false;
    updateActionVisibility(true);
    QWidget::leaveEvent(event);
}

void CandidateRowView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Accepting the event keeps the press from going on to the parent widget. A press on an action
    // button is taken by that button and does not come here.
    event->accept();
    Q_EMIT clicked();
}

void CandidateRowView::resizeEvent(QResizeEvent*)
{
    layOut();
}

void CandidateRowView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(backgroundColor());
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
}
