#pragma once

#include <QWidget>

// A one-pixel separator line, horizontal or vertical, in the separator colour at an opacity, with an
// optional inset at its leading end.
class SettingsDivider : public QWidget {
    Q_OBJECT

public:
    SettingsDivider(Qt::Orientation orientation, qreal opacity, int leadingInset = 0, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Orientation orientation_;
    qreal opacity_;
    int leadingInset_;
};
