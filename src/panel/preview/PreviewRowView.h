#pragma once

#include "panel/preview/PreviewPanelViewModel.h"

#include <QUuid>
#include <QVariantAnimation>
#include <QWidget>
#include <optional>

class ElidedLabel;
class PreviewCheckboxView;
class PreviewEditTextField;
class QGraphicsOpacityEffect;
class QLabel;
class SpinnerView;

// One row of the Smart Fill preview: the field's label, its value, and at the right end a round checkbox
// that says whether the value is filled. While its value is being extracted a spinner takes the
// checkbox's place, while it waits its turn three dots. A press on the value or the checkbox opens an
// inline editor; presses near the open editor are the editor's. The row holds no model state: it shows
// what it is given and reports every committed edit and every change of its check mark through its
// signals.
class PreviewRowView : public QWidget {
    Q_OBJECT

public:
    static constexpr int rowHeight = 32;

    explicit PreviewRowView(QWidget* parent = nullptr);

    ElidedLabel* labelField;
    // Clips the value while it slides in.
    QWidget* valueClipView;
    ElidedLabel* valueField;
    PreviewEditTextField* editField;
    PreviewCheckboxView* checkbox;
    SpinnerView* loadingIndicator;
    QLabel* pendingLabel;

    bool isEditing = false;
    // Loading or pending: the checkbox gives way, and clicks do nothing.
    bool isLoadingState = false;
    QString lastDisplayedValue;
    // The value the row last received or committed.
    QString committedValue;
    std::optional<QUuid> previewItemID;

    void bindPreviewItem(const QUuid& id, const QString& label);
    // Shows a row of the model: its value and mark unless editing, its status always; then shows itself.
    void apply(const PreviewPanelViewModel::Row& row);
    void setChecked(bool checked);
    // Ignored while editing. The value on one line; it slides in when animated and the row showed none.
    void setDisplayValue(const QString& value, bool animated);
    void setStatus(bool isLoading, bool isPending);
    void commitActiveEditIfNeeded();

    // Where a press counts as a press on the checkbox: the row's right 44 and the checkbox grown by 10
    // and 6.
    QRect checkboxClickHitFrame() const;

    void beginEditing();
    void finishEditing();
    // A click on the checkbox: opens the editor, or commits an open one.
    void toggleCheckboxFromClick();
    void animateValueSlideIn();

    // The checked state and the value label's current opacity, as drawn.
    bool isChecked() const;
    double valueOpacity() const;
    bool isSlidingIn() const { return slideIn_.state() == QAbstractAnimation::Running; }

Q_SIGNALS:
    // A committed value that differs from the last one (already on one line).
    void valueChanged(const QUuid& id, const QString& value);
    // The check mark: false when editing begins, the new mark when an edit ends.
    void toggled(const QUuid& id, bool checked);
    // Editing began; the host commits every other row's edit.
    void editingBegan();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setup();
    void layOut();
    void applyValueLook();
    // A press on the open editor's margin, or on the value (which opens the editor): the editor's own.
    bool isForTheEditor(const QPoint& point) const;
    // Hands a mouse event at a point of this row to the editor, at the nearest point inside it.
    void forwardToEditor(QMouseEvent* event);

    bool isFinishingEdit_ = false;
    // The press went to the editor: its moves and release follow it there.
    bool isForwardingToEditor_ = false;
    // The value label's alpha (dimmed while busy) and the slide-in's share of it.
    double valueAlpha_ = 1.0;
    QGraphicsOpacityEffect* valueOpacity_;
    QVariantAnimation slideIn_;
};
