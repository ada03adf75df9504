#pragma once

#include <QTimer>
#include <QWidget>

// A small indeterminate progress indicator: a ring of fading spokes that turns while it is visible.
class ProgressSpinner : public QWidget {
    Q_OBJECT

public:
    explicit ProgressSpinner(int side = 14, QWidget* parent = nullptr);

    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer timer_;
    QColor color_;
    int step_ = 0;
};
