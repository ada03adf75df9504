#pragma once

#include <QColor>
#include <QPainterPath>
#include <QWidget>

// The small magnifier-and-star icon of the Smart modes, drawn in white with a glow in the accent colour.
// It lets every click through.
class SmartSearchIconView : public QWidget {
    Q_OBJECT

public:
    explicit SmartSearchIconView(QWidget* parent = nullptr);

    QColor accentColor;

    // The magnifier's line width in a view of this size.
    double magnifierLineWidth() const;
    QPainterPath magnifierPath() const;
    QPainterPath sparklePath() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
