/*
 * Builds the format rules window once and replaces its instruction rows on each configure call.
 * Positions are computed by hand: one pass places the title, subtitle, list and footer, and a
 * second places the rows by the width the list really has. Typing travels from a row's field
 * through a lookup of its label to the matching callback. The applying state is kept in the
 * widgets themselves, as disabled buttons and running dots.
 */
#include "panel/preview/FormatPanel.h"

#include "panel/widgets/GradientBackgroundView.h"
#include "panel/widgets/PanelPalette.h"
#include "panel/widgets/PillButton.h"
#include "panel/widgets/PanelText.h"
#include "panel/preview/DotWaveLoadingView.h"
#include "panel/preview/ElidedLabel.h"
#include "panel/preview/FormatInstructionTextField.h"
#include "platform/Desktop.h"
#include "platform/PanelFocus.h"

#include <QApplication>
#include <QLabel>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>

using PanelText::setTextColour;
using PanelText::systemFont;

namespace {

constexpr double cornerRadius = 10;
constexpr int margin = 16;
// On a panel 340 wide this puts the close button at x = 340 - 16 - 74 = 250 and leaves the title
// 250 - 16 - 16 = 218.
constexpr QSize closeSize(74, 26);
constexpr int subtitleGap = 12;
constexpr int scrollGap = 10;
constexpr int footerBottom = 12;
constexpr int applyHeight = 34;
constexpr QSize dotsSize(44, 16);
// The instruction rows: insets, the gap between rows, and how much narrower than the list a row is.
constexpr QMargins rowInsets(14, 8, 14, 8);
constexpr int rowSpacing = 12;
constexpr int rowWidthInset = 20;
constexpr int labelToField = 4;

} // namespace

// A parentless tool window that the window manager does not handle, so taking the keyboard and
// coming to the front are done in present().
FormatPanel::FormatPanel()
    : QWidget(nullptr,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint)
{
    setWindowTitle(QStringLiteral("Format Rules"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Set before the window is first shown. applyShape() reads this attribute later to decide
    // whether a mask is needed.
    if (platform::desktop().hasCompositor())
        setAttribute(Qt::WA_TranslucentBackground);
    resize(panelSize);

    containerView = new GradientBackgroundView(this);
    containerView->setStyle(PanelStyle::smart);
    containerView->cornerRadius = cornerRadius;
    containerView->borderWidth = 0.5;
    containerView->borderColor = PanelPalette::border();

    titleLabel = new QLabel(QStringLiteral("Format Rules"), containerView);
    titleLabel->setFont(systemFont(16, QFont::Bold));
    setTextColour(titleLabel, PanelPalette::white());

    closeButton = new QPushButton(QStringLiteral("Close"), containerView);
    stylePillButton(closeButton, 11, QFont::Bold);
    closeButton->setToolTip(QStringLiteral("Close Format Rules"));

    subtitleLabel = new QLabel(QStringLiteral("Tell the AI how each field should be formatted."), containerView);
    subtitleLabel->setFont(systemFont(12, QFont::DemiBold));
    setTextColour(subtitleLabel, PanelPalette::softWhite());
    // The desktop's fonts may be wider than the panel: the line wraps rather than being cut.
    subtitleLabel->setWordWrap(true);

    // Made without a parent because setWidget() below hands it to the scroll area, which then owns
    // it.
    stackView = new QWidget;
    stackView->setAttribute(Qt::WA_TranslucentBackground);
    scrollView = new QScrollArea(containerView);
    scrollView->setFrameShape(QFrame::NoFrame);
    scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A thin scroller over the rows, without arrows.
    scrollView->setStyleSheet(QStringLiteral(
        "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
        " QScrollBar:vertical { background: transparent; width: 6px; margin: 2px 0 2px 0; }"
        " QScrollBar::handle:vertical { background: rgba(255, 255, 255, 90); border-radius: 3px; min-height: 24px; }"
        " QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        " QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
    scrollView->setWidget(stackView);
    // The rows follow the list's width, which the scroller may narrow.
    scrollView->viewport()->installEventFilter(this);

    footerStack = new QWidget(containerView);
    applyButton = new QPushButton(QStringLiteral("Apply"), footerStack);
    styleFlatButton(applyButton, 13, QFont::Bold, 6, PanelPalette::smartAccent(), PanelPalette::controlFill());
    applyButton->setToolTip(QStringLiteral("Apply Format Rules"));
    // A child of the button, so it is drawn over the button's face and placed in the button's
    // coordinates.
    applyingDotsView = new DotWaveLoadingView(applyButton);
    applyingDotsView->hide();

    connect(applyButton, &QPushButton::clicked, this, &FormatPanel::didClickApply);
    connect(closeButton, &QPushButton::clicked, this, &FormatPanel::didClickClose);
    // A hidden widget gets its resize event only when it is about to be shown, so the first layout
    // is done here directly.
    layOut();
    applyShape();
}

// Watches the viewport rather than the panel: a scroll bar that appears or goes changes the list's
// width while the panel keeps its size. The event is passed on, so the scroll area still handles
// it.
bool FormatPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == scrollView->viewport() && event->type() == QEvent::Resize)
        layOutRows();
    return QWidget::eventFilter(watched, event);
}

void FormatPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOut();
}

// Works down from the title and up from the footer, and the list gets what is left between them.
// At a height of 350 the footer starts at 350 - 12 - 34 = 304 and the list ends at 294.
void FormatPanel::layOut()
{
    const int width = this->width();
    const int height = this->height();
    containerView->setGeometry(rect());
    const int titleHeight = titleLabel->sizeHint().height();
    // Centred on the title.
    closeButton->setGeometry(QRect(QPoint(width - margin - closeSize.width(), margin + (titleHeight - closeSize.height()) / 2),
                                   closeSize));
    titleLabel->setGeometry(margin, margin, std::max(closeButton->x() - margin - margin, 0), titleHeight);
    const int subtitleTop = margin + titleHeight + subtitleGap;
    // The height depends on how the text wraps at this width, so it is asked for here and the
    // list's top follows from it.
    const int subtitleHeight = subtitleLabel->heightForWidth(width - 2 * margin);
    subtitleLabel->setGeometry(margin, subtitleTop, width - 2 * margin, subtitleHeight);

    const int footerTop = height - footerBottom - applyHeight;
    footerStack->setGeometry(margin, footerTop, width - 2 * margin, applyHeight);
    applyButton->setGeometry(0, 0, footerStack->width(), applyHeight);
    // Centred in the button: at a button width of 308 the dots start at x = (308 - 44) / 2 = 132
    // and y = (34 - 16) / 2 = 9.
    applyingDotsView->setGeometry(QRect(QPoint((applyButton->width() - dotsSize.width()) / 2,
                                               (applyHeight - dotsSize.height()) / 2),
                                        dotsSize));
    const int scrollTop = subtitleTop + subtitleHeight + scrollGap;
    // Clamped so that a window too low for a list gives it no height instead of a negative one.
    scrollView->setGeometry(0, scrollTop, width, std::max(footerTop - scrollGap - scrollTop, 0));
    layOutRows();
}

// Stacks the rows from the top and then sizes the document to fit them, which is what makes the
// scroll area scroll. It must run after the rows change as well as after the width changes.
void FormatPanel::layOutRows()
{
    const int listWidth = scrollView->viewport()->width();
    // A list 340 wide gives rows of 320, which start at 14 and so leave 6 free at the right.
    const int rowWidth = std::max(listWidth - rowWidthInset, 0);
    int top = rowInsets.top();
    for (const InstructionRow& row : rows_) {
        // The label across the row's top, the field at its bottom.
        const int labelHeight = row.label->fontMetrics().height();
        const int height = labelHeight + labelToField + FormatInstructionTextField::fieldHeight;
        row.view->setGeometry(rowInsets.left(), top, rowWidth, height);
        row.label->setGeometry(0, 0, rowWidth, labelHeight);
        row.field->setGeometry(0, height - FormatInstructionTextField::fieldHeight, rowWidth,
                               FormatInstructionTextField::fieldHeight);
        // With a label 15 high a row takes 15 + 4 + 52 = 71, so the second row starts at 8 + 71 +
        // 12 = 91.
        top += height + rowSpacing;
    }
    // The loop adds a gap after the last row too, and it is taken off before the bottom inset is
    // added. Without rows there is no gap to remove.
    if (!rows_.isEmpty())
        top -= rowSpacing;
    stackView->resize(listWidth, top + rowInsets.bottom());
}

void FormatPanel::applyShape()
{
    // Without a compositor translucent pixels turn black: the window is cut to its rounded card instead.
    if (testAttribute(Qt::WA_TranslucentBackground))
        return;
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    setMask(QRegion(card.toFillPolygon().toPolygon()));
}

// Creates one row under the list's document and registers its field, either as the common field or
// under its label. The row's view owns the label and the field. The caller places the row and
// shows it.
FormatPanel::InstructionRow FormatPanel::makeInstructionRow(const QString& label, const QString& instruction,
                                                            bool isCommon)
{
    InstructionRow row;
    row.view = new QWidget(stackView);
    row.view->setAttribute(Qt::WA_TranslucentBackground);
    row.label = new ElidedLabel(row.view);
    row.label->setFont(systemFont(12, QFont::Bold));
    setTextColour(row.label, PanelPalette::white());
    row.label->setText(label);
    row.field = new FormatInstructionTextField(row.view);
    row.field->setText(instruction);
    FormatInstructionTextField* field = row.field;
    // textEdited is sent for the user's typing and not for setText(), so filling a row in code is
    // not reported as an edit.
    connect(field, &QLineEdit::textEdited, this, [this, field] { instructionEdited(field); });
    if (isCommon)
        commonInstructionField = field;
    else
        fieldLabels.insert(field, label);
    return row;
}

// Throws the old rows away, so caret, selection and scroll content belong to the new fields
// afterwards. Items that share a label each get a row, and both show the one instruction stored
// under that label.
void FormatPanel::configure(const QList<PreviewItem>& items, const QString& commonInstruction,
                            const QMap<QString, QString>& instructions, bool isApplying)
{
    // Deleting a view deletes its label and field with it. The list and the lookup are cleared
    // next, as their pointers are dangling from here on.
    for (const InstructionRow& row : rows_)
        delete row.view;
    rows_.clear();
    fieldLabels.clear();
    commonInstructionField.clear();

    rows_.append(makeInstructionRow(QStringLiteral("All Fields"), commonInstruction, true));
    for (const PreviewItem& item : items)
        rows_.append(makeInstructionRow(item.label, instructions.value(item.label), false));
    layOutRows();
    // Widgets added to a parent that is already visible stay hidden until they are shown. Placing
    // them first avoids a flash at the wrong spot.
    for (const InstructionRow& row : rows_)
        row.view->show();
    setApplying(isApplying);
}

QList<QWidget*> FormatPanel::instructionRows() const
{
    QList<QWidget*> views;
    for (const InstructionRow& row : rows_)
        views.append(row.view);
    return views;
}

// Tells the common field apart by its pointer and finds the others by theirs. A field that is in
// neither place is ignored, and so is an edit whose callback is not set.
void FormatPanel::instructionEdited(QLineEdit* field)
{
    if (field == commonInstructionField) {
        if (onCommonInstructionChanged)
            onCommonInstructionChanged(field->text());
    } else if (const auto label = fieldLabels.constFind(field); label != fieldLabels.cend()) {
        if (onInstructionChanged)
            onInstructionChanged(*label, field->text());
    }
}

// Can be called again with the same value: the dots ignore a second start, and stopping them twice
// changes nothing.
void FormatPanel::setApplying(bool applying)
{
    applyButton->setEnabled(!applying);
    closeButton->setEnabled(!applying);
    // The title is emptied because the dots sit in the middle of the same button.
    applyButton->setText(applying ? QString() : QStringLiteral("Apply"));
    applyingDotsView->setVisible(applying);
    if (applying)
        applyingDotsView->startAnimating();
    else
        applyingDotsView->stopAnimating();
}

void FormatPanel::didClickApply()
{
    if (onApply)
        onApply();
}

void FormatPanel::didClickClose()
{
    if (onClose)
        onClose();
}

// The window is shown before its id is handed over for the keyboard, and it is activated last.
void FormatPanel::present()
{
    show();
    raise();
    platform::panelFocus().take(quint32(winId()));
    activateWindow();
}

// Only hides the window, so the rows and their texts are still there at the next present().
void FormatPanel::dismiss()
{
    hide();
}

// A hidden panel answers no without asking who has the keyboard.
bool FormatPanel::holdsKeyboard() const
{
    return isVisible() && platform::panelFocus().holds(quint32(winId()));
}
