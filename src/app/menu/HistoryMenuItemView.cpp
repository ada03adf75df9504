/*
 * Builds one menu row from a text label and a hidden button, and turns mouse events on it into two
 * callbacks. The setup step creates the children once and lays them out; the layout runs again at
 * each resize, since the shortened label text depends on the width. Entering and leaving the row
 * toggles the button, a press that reaches the row runs onPaste, and the button's clicked signal
 * runs onDelete.
 */
#include "app/menu/HistoryMenuItemView.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

namespace {

constexpr int labelLeading = 14;
constexpr int labelToButton = 8;
constexpr int buttonTrailing = 10;
constexpr int buttonSize = 22;

// A trash can in the desktop's red, drawn so the row looks the same under every icon theme.
QIcon trashIcon()
{
    // The strokes below are laid out on this 32-unit grid; the button shows the icon at 22 - 6 =
    // 16, half that size.
    constexpr int size = 32;
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor red(0xE5, 0x39, 0x35);
    painter.setPen(QPen(red, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(QPointF(7, 9), QPointF(25, 9));
    painter.drawLine(QPointF(13, 9), QPointF(13, 6));
    painter.drawLine(QPointF(13, 6), QPointF(19, 6));
    painter.drawLine(QPointF(19, 6), QPointF(19, 9));
    painter.drawPolyline(QPolygonF({QPointF(9, 12), QPointF(10.5, 27), QPointF(21.5, 27), QPointF(23, 12)}));
    painter.drawLine(QPointF(14, 14), QPointF(14, 23));
    painter.drawLine(QPointF(18, 14), QPointF(18, 23));
    return QIcon(pixmap);
}

} // namespace

HistoryMenuItemView::HistoryMenuItemView(const QString& title)
{
    setup(title);
}

void HistoryMenuItemView::setup(const QString& title)
{
    // Kept in full because the label may hold only a shortened text; title() and each new layout
    // read this one.
    title_ = title;
    setAttribute(Qt::WA_Hover);
    setAutoFillBackground(false);
    setMinimumSize(rowWidth, rowHeight);
    // The row is still hidden here, so Qt holds the resize event back until the first show. Were
    // it delivered now, layoutRow would use children that do not exist yet.
    resize(rowWidth, rowHeight);

    titleLabel = new QLabel(this);
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setWordWrap(false);
    titleLabel->setFont(QApplication::font("QMenu"));
    // Lets a press on the text reach the row itself, so that it pastes.
    titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);

    deleteButton = new QToolButton(this);
    deleteButton->setAutoRaise(true);
    deleteButton->setFocusPolicy(Qt::NoFocus);
    deleteButton->setIcon(trashIcon());
    deleteButton->setIconSize(QSize(buttonSize - 6, buttonSize - 6));
    deleteButton->setToolTip(QStringLiteral("Delete"));
    deleteButton->setAccessibleName(QStringLiteral("Delete"));
    deleteButton->setFixedSize(buttonSize, buttonSize);
    deleteButton->hide();
    QObject::connect(deleteButton, &QToolButton::clicked, this, [this] { didClickDelete(); });

    layoutRow();
}

// Label from the left margin to just before the button; the button at the right margin; both centred.
void HistoryMenuItemView::layoutRow()
{
    const int buttonLeft = width() - buttonTrailing - buttonSize;
    deleteButton->move(buttonLeft, (height() - buttonSize) / 2);
    // At the default width of 300 the button starts at 300 - 10 - 22 = 268 and the label gets 268
    // - 8 - 14 = 246. A very narrow row gives 0 instead of a negative width.
    const int labelWidth = qMax(0, buttonLeft - labelToButton - labelLeading);
    const int labelHeight = titleLabel->sizeHint().height();
    titleLabel->setGeometry(labelLeading, (height() - labelHeight) / 2, labelWidth, labelHeight);
    // Shortens the full title each time, not the label's present text, so a row that grows wider
    // gets its letters back.
    titleLabel->setText(QFontMetrics(titleLabel->font()).elidedText(title_, Qt::ElideRight, labelWidth));
}

void HistoryMenuItemView::didClickDelete()
{
    if (onDelete)
        onDelete();
}

void HistoryMenuItemView::enterEvent(QEnterEvent*)
{
    deleteButton->show();
}

void HistoryMenuItemView::leaveEvent(QEvent*)
{
    deleteButton->hide();
}

void HistoryMenuItemView::mousePressEvent(QMouseEvent* event)
{
    // The button takes its own clicks; everything else on the row pastes.
    event->accept();
    if (onPaste)
        onPaste();
}

void HistoryMenuItemView::resizeEvent(QResizeEvent*)
{
    layoutRow();
}
