#pragma once

#include <QWidget>

// The round checkbox at a preview row's right end: a ring, with a check mark while checked. A press on
// it is told to its row (which opens or commits the row's editor, never flips the mark by itself).
class PreviewCheckboxView : public QWidget {
    Q_OBJECT

public:
    explicit PreviewCheckboxView(QWidget* parent = nullptr);

    bool isChecked = true;
    bool isInteractable = true;
    // The checkbox's alpha, set by its row.
    double alpha = 1.0;

    // Whether a point of this view takes a click: shown, not faded out, interactable, inside.
    bool takesClick(const QPoint& point) const;

Q_SIGNALS:
    // A left press that the checkbox takes.
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};
