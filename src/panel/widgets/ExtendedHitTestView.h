#pragma once

#include <QWidget>

// A container whose hit test prefers its shown, enabled children, front-most first, and looks past a
// disabled control to whatever lies beneath it.
class ExtendedHitTestView : public QWidget {
    Q_OBJECT

public:
    explicit ExtendedHitTestView(QWidget* parent = nullptr);

    // The deepest widget that takes a press at the point (this view's coordinates), or null outside it.
    QWidget* hitTest(const QPoint& point) const;
};
