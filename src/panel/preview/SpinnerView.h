#pragma once

#include <QVariantAnimation>
#include <QWidget>

// A small spinning progress indicator in light spokes, for a dark background; drawn only while spinning.
class SpinnerView : public QWidget {
    Q_OBJECT

public:
    explicit SpinnerView(QWidget* parent = nullptr);

    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return rotation_.state() == QAbstractAnimation::Running; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVariantAnimation rotation_;
};
