#pragma once

#include <QWidget>

// The round glowing disc behind the Fill button: a circle inset by 5 with a soft shadow below it, a
// purple-to-pink gradient, and a faint inner ring. It lets every click through.
class FillButtonBackgroundView : public QWidget {
    Q_OBJECT

public:
    explicit FillButtonBackgroundView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
