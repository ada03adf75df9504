#pragma once

#include "panel/window/CandidateAppearance.h"

#include <QLabel>
#include <QPushButton>
#include <QVariantAnimation>
#include <QWidget>
#include <optional>

// One row of the paste panel's list: its number, its text, for a Smart Source a second text, and the
// action buttons that show while the mouse is over it (fill a cell, a column or a row for a Smart
// Source; save as snippet for a queue entry). Made once by the window and refilled at every update. A
// left press on the row, or on one of its buttons, acts at once: the row says so through its signals.
class CandidateRowView : public QWidget {
    Q_OBJECT

public:
    static constexpr int rowHeight = 28;

    explicit CandidateRowView(QWidget* parent = nullptr);

    QLabel* indexLabel;
    QLabel* textLabel;
    QLabel* previewLabel;
    QWidget* actionStack;
    QPushButton* cellButton;
    QPushButton* columnButton;
    QPushButton* rowButton;
    QPushButton* saveSnippetButton;

    bool hasActionControls = false;
    int actionControlsWidth = 0;
    bool isHoveringRow = false;
    // Set by the window before updateSelectionState().
    bool isSelected = false;

    // The row's texts; a text too wide for the row is cut with "…" at its end.
    void setContent(const QString& index, const QString& text, const std::optional<QString>& preview);
    QString text() const { return text_; }
    QString previewText() const { return preview_; }
    // Recolours the row for isSelected, over 0.1 s when animated.
    void updateSelectionState(bool animated);
    // The action buttons of the kind of item the row shows.
    void configureActions(CandidateAppearance::RowKind kind);
    // Takes the hover state from where the mouse is now (for a row reused under a resting mouse).
    void refreshHoverState();
    // The buttons show exactly while the row has some and the mouse is over it.
    void updateActionVisibility(bool animated);
    // The current look, for tests: the row's fill and the labels' colour.
    QColor backgroundColor() const;
    QColor labelColor() const;

Q_SIGNALS:
    // A left press on the row outside its buttons.
    void clicked();
    // A left press on an action button: "cell", "column", "row" or "snippet".
    void actionClicked(const QString& action);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void configureActionButton(QPushButton* button, const QString& identifier, const QString& toolTip);
    void layOut();
    void applySelectionAmount(double amount);

    QString text_;
    QString preview_;
    double selectionAmount_ = 0;
    QVariantAnimation selectionAnimation_;
};
