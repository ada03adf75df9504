#pragma once

#include <QList>
#include <QMargins>
#include <QWidget>

// The preview rows stacked top down at 32 per row, inside the preview's scroll view. Hidden rows take no
// room. Its height is what its shown rows need.
class PreviewRowsView : public QWidget {
    Q_OBJECT

public:
    static constexpr int rowHeight = 32;

    explicit PreviewRowsView(QWidget* parent = nullptr);

    double spacing() const { return spacing_; }
    void setSpacing(double spacing);
    QMargins edgeInsets() const { return edgeInsets_; }
    void setEdgeInsets(const QMargins& insets);
    const QList<QWidget*>& arrangedSubviews() const { return arrangedSubviews_; }
    // Appends a view (one already arranged is ignored) and makes it a child of this view.
    void addArrangedSubview(QWidget* view);
    // Drops every occurrence from the arranged list; the view stays where it is in the widget tree.
    void removeArrangedSubview(QWidget* view);
    // Places the shown rows.
    void layOutRows();
    // The height of the insets and the shown rows with the spacing between them.
    int contentHeight() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void relayout();

    double spacing_ = 0;
    QMargins edgeInsets_;
    QList<QWidget*> arrangedSubviews_;
};
