#pragma once

#include "panel/preview/PreviewPanelViewModel.h"

#include <QUuid>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <optional>

class ElidedLabel;
class PreviewCheckboxView;
class PreviewEditTextField;
class QGraphicsOpacityEffect;
class QLabel;
class SpinnerView;

// One row of the Smart Fill preview: the field's label, its value, and at the right end a round checkbox
// that says whether the value is filled. While its value is being extracted a spinner takes the
// checkbox's place, while it waits its turn three dots. A click on the value or the checkbox opens an
// inline editor. The row holds no model state: it shows what it is given and reports every committed
// edit and every change of its check mark through its callbacks.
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
    // A committed value that differs from the last one (already on one line).
    std::function<void(const QUuid&, const QString&)> onValueChanged;
    // The check mark: false when editing begins, the new mark when an edit ends.
    std::function<void(const QUuid&, bool)> onToggle;
    // Editing began; the host commits every other row's edit.
    std::function<void(PreviewRowView*)> onBeginEditing;

    void bindPreviewItem(const QUuid& id, const QString& label);
    // Shows a row of the model: its value and mark unless editing, its status always; then shows itself.
    void apply(const PreviewPanelViewModel::Row& row);
    void setChecked(bool checked);
    // Ignored while editing. The value on one line; it slides in when animated and the row showed none.
    void setDisplayValue(const QString& value, bool animated);
    void setStatus(bool isLoading, bool isPending);
    void commitActiveEditIfNeeded();

    // The host's routing of a mouse-down at a point of this row (and of the window, with its click
    // count); each answers whether the row took it.
    bool handleCheckboxMouseDown(const QPoint& point);
    bool handleEditFieldMouseDown(const QPoint& point, const QPoint& windowPoint, int clickCount);
    bool handleValueMouseDown(const QPoint& point, const QPoint& windowPoint, int clickCount);
    // Where a click counts as a click on the checkbox: the row's right 44 and the checkbox grown by 10
    // and 6.
    QRect checkboxClickHitFrame() const;

    void beginEditing();
    void focusEditField(const QPoint& windowPoint, int clickCount);
    void finishEditing();
    // A click on the checkbox: opens the editor, or commits an open one.
    void toggleCheckboxFromClick();
    void animateValueSlideIn();

    // The checked state and the value label's current opacity, as drawn.
    bool isChecked() const;
    double valueOpacity() const;
    bool isSlidingIn() const { return slideIn_.state() == QAbstractAnimation::Running; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setup();
    void layOut();
    void applyValueLook();

    bool isFinishingEdit_ = false;
    // The value label's alpha (dimmed while busy) and the slide-in's share of it.
    double valueAlpha_ = 1.0;
    QGraphicsOpacityEffect* valueOpacity_;
    QVariantAnimation slideIn_;
};
