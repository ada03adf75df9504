#pragma once

#include <QColor>
#include <QWidget>

// A small filled circle in front of a status word.
class StatusDot : public QWidget {
    Q_OBJECT

public:
    StatusDot(int side, const QColor& color, QWidget* parent = nullptr);

    void setColor(const QColor& color);
    QColor color() const { return color_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
};
