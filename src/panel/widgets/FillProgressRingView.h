#pragma once

#include <QVariantAnimation>
#include <QWidget>

// The extraction progress around the round Fill button: a faint track, the progress arc from 12 o'clock
// clockwise, and a glowing copy of the arc that grows when the button is hovered. It lets every click
// through to the button.
class FillProgressRingView : public QWidget {
    Q_OBJECT

public:
    explicit FillProgressRingView(QWidget* parent = nullptr);

    // Clamped to 0..1. Animated over 0.24 s from what was shown, unless the change is 0.001 or less.
    void setProgress(double progress, bool animated);
    // The glow's radius, opacity and width, and the arc's width, move to their hovered values in 0.25 s.
    void setHovered(bool hovered);

    double currentProgress() const { return currentProgress_; }
    // What is drawn now (the end of the arc, 0 to 1), and whether an animation runs.
    double shownProgress() const { return shownProgress_; }
    bool isAnimating() const { return progressAnimation_.state() == QAbstractAnimation::Running; }
    double glowRadius() const;
    double glowOpacity() const;
    double glowLineWidth() const;
    double progressLineWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double currentProgress_ = 0;
    double shownProgress_ = 0;
    // 0 not hovered, 1 hovered; the four hover values follow it.
    double hoverAmount_ = 0;
    QVariantAnimation progressAnimation_;
    QVariantAnimation hoverAnimation_;
};
