#pragma once

#include <QWidget>

class PreviewRowView;

// The round checkbox at a preview row's right end: a ring, with a check mark while checked. A click on
// it goes to its row (which opens or commits the row's editor, never flips the mark by itself).
class PreviewCheckboxView : public QWidget {
    Q_OBJECT

public:
    explicit PreviewCheckboxView(QWidget* parent = nullptr);

    PreviewRowView* previewRow = nullptr;
    bool isChecked = true;
    bool isInteractable = true;
    // The checkbox's alpha, set by its row.
    double alpha = 1.0;

    // Whether a point of this view takes a click: shown, not faded out, interactable, inside.
    bool takesClick(const QPoint& point) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};
