#pragma once

#include <QVariantAnimation>
#include <QWidget>

// A small spinning progress indicator in light spokes, for a dark background. Hidden until its owner shows it.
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
