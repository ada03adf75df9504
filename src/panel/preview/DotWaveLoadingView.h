#pragma once

#include <QVariantAnimation>
#include <QWidget>

// Three dots that bob in a wave, each 0.11 s behind the one to its left: the busy look inside the format
// rules panel's Apply button. Clicks pass through it.
class DotWaveLoadingView : public QWidget {
    Q_OBJECT

public:
    // Where one dot is at a moment of the wave: its vertical offset (down is positive) and opacity.
    struct DotState {
        double offsetY = 0;
        double opacity = 1;

        bool operator==(const DotState&) const = default;
    };

    static constexpr int dotCount = 3;
    static constexpr double dotSide = 5.5;
    static constexpr double dotGap = 7.5;

    explicit DotWaveLoadingView(QWidget* parent = nullptr);

    bool isAnimating() const { return isAnimating_; }
    void startAnimating();
    void stopAnimating();

    // Dot `index` `seconds` after the wave started; before its own start a dot rests.
    static DotState dotState(int index, double seconds);
    // The centre of dot `index` at rest, in this view.
    QPointF dotCentre(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double elapsedSeconds() const;

    bool isAnimating_ = false;
    QVariantAnimation wave_;
};
