#pragma once

#include <QColor>
#include <QLabel>

// A clickable text label that takes its hover colour under the mouse and shows the pointing hand.
class InteractiveLabel : public QLabel {
    Q_OBJECT

public:
    explicit InteractiveLabel(QWidget* parent = nullptr);

    // The text colour away from the mouse and under it.
    void setBaseColor(const QColor& color);
    void setHoverColor(const QColor& color);
    QColor baseColor() const { return baseColor_; }
    QColor hoverColor() const { return hoverColor_; }
    QColor textColor() const;
    // A rounded fill behind the text (none while transparent).
    QColor fillColor = Qt::transparent;
    double cornerRadius = 0;

Q_SIGNALS:
    // A left press on the label: it acts at once, as a link does.
    void clicked();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyColor();

    QColor baseColor_;
    QColor hoverColor_;
    bool hovered_ = false;
};
