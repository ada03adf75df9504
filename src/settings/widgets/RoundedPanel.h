#pragma once

#include <QColor>
#include <QWidget>

// A widget drawn as a rounded rectangle: a fill and an optional outline. The settings cards, the search
// field, the section hero, key caps and the message capsules are made of it; children lay out inside.
class RoundedPanel : public QWidget {
    Q_OBJECT

public:
    explicit RoundedPanel(qreal radius, const QColor& fill, QWidget* parent = nullptr);

    void setFill(const QColor& fill);
    void setOutline(const QColor& color, qreal width);
    qreal radius() const { return radius_; }
    QColor fill() const { return fill_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal radius_;
    QColor fill_;
    QColor outline_ = Qt::transparent;
    qreal outlineWidth_ = 0;
};
