/*
 * Finds the widget under a point by walking down the child tree from the view. hitTest turns away
 * points outside the view, then deepest calls itself for the first child that fits and that
 * skipped does not rule out.
 */
#include "panel/widgets/ExtendedHitTestView.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <ranges>

namespace {

bool skipped(const QWidget* child)
{
    if (child->isHidden() || child->testAttribute(Qt::WA_TransparentForMouseEvents))
        return true;
    if (const auto* effect = qobject_cast<const QGraphicsOpacityEffect*>(child->graphicsEffect());
        effect && effect->opacity() < 0.01)
        return true;
    return qobject_cast<const QAbstractButton*>(child) && !child->isEnabled();
}

QWidget* deepest(QWidget* view, const QPoint& point)
{
    const QObjectList& children = view->children();
    // Qt keeps siblings in stacking order with the top one last, hence the reverse walk.
    for (QObject* object : std::views::reverse(children)) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child || child->isWindow() || skipped(child) || !child->geometry().contains(point))
            continue;
        // The point moves into the child's coordinates: (30, 20) over a child at (10, 5) becomes
        // (20, 15).
        return deepest(child, point - child->pos());
    }
    return view;
}

} // namespace

ExtendedHitTestView::ExtendedHitTestView(QWidget* parent)
    : QWidget(parent)
{
}

QWidget* ExtendedHitTestView::hitTest(const QPoint& point) const
{
    if (!rect().contains(point))
        return nullptr;
    return deepest(const_cast<ExtendedHitTestView*>(this), point);
}
