/*
 * Stacks its child widgets by hand, without a QLayout. Changes to the spacing, the insets or the
 * list go through relayout, which announces the new size hint and then places the shown rows; a
 * resize or a layout request places them again. contentHeight sums the same insets, rows and gaps
 * that layOutRows walks through, so the two must change together or the hinted height no longer
 * fits the rows.
 */
#include "panel/preview/PreviewRowsView.h"

#include <QEvent>
#include <cmath>

PreviewRowsView::PreviewRowsView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void PreviewRowsView::setSpacing(double spacing)
{
    spacing_ = spacing;
    relayout();
}

void PreviewRowsView::setEdgeInsets(const QMargins& insets)
{
    edgeInsets_ = insets;
    relayout();
}

void PreviewRowsView::addArrangedSubview(QWidget* view)
{
    // A second entry would give one widget two slots and count its height twice.
    if (arrangedSubviews_.contains(view))
        return;
    arrangedSubviews_.append(view);
    view->setParent(this);
    relayout();
}

void PreviewRowsView::removeArrangedSubview(QWidget* view)
{
    arrangedSubviews_.removeAll(view);
    relayout();
}

void PreviewRowsView::relayout()
{
    updateGeometry();
    layOutRows();
}

void PreviewRowsView::layOutRows()
{
    // Insets wider than the view give rows of width 0, not a negative width.
    const int width = std::max(this->width() - edgeInsets_.left() - edgeInsets_.right(), 0);
    double top = edgeInsets_.top();
    for (QWidget* view : arrangedSubviews_) {
        // isHidden stays false for a shown row whose ancestor is not visible yet, so rows are
        // placed before the window appears.
        if (view->isHidden())
            continue;
        // Only the placed position is rounded, so fractions do not add up: with spacing 2.5 and no
        // top inset the rows start at 0, 35 and 69.
        view->setGeometry(edgeInsets_.left(), int(std::lround(top)), width, rowHeight);
        top += rowHeight + spacing_;
    }
}

int PreviewRowsView::contentHeight() const
{
    const auto shown = std::count_if(arrangedSubviews_.cbegin(), arrangedSubviews_.cend(),
                                     [](const QWidget* view) { return !view->isHidden(); });
    // Three shown rows at spacing 4 need 96 + 8 = 104; the max keeps an empty list from counting a
    // gap of -1.
    const double rows = double(shown) * rowHeight + double(std::max<qsizetype>(shown - 1, 0)) * spacing_;
    return int(std::lround(edgeInsets_.top() + rows + edgeInsets_.bottom()));
}

QSize PreviewRowsView::sizeHint() const
{
    return QSize(width(), contentHeight());
}

QSize PreviewRowsView::minimumSizeHint() const
{
    return QSize(0, contentHeight());
}

void PreviewRowsView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOutRows();
}

bool PreviewRowsView::event(QEvent* event)
{
    // A row shown or hidden changes the room the rows take.
    if (event->type() == QEvent::LayoutRequest)
        layOutRows();
    return QWidget::event(event);
}
