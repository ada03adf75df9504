#pragma once

#include "panel/widgets/PanelPalette.h"

#include <QWidget>

// The gradient glass background of the paste panel and of the format panel: a vertical gradient in the
// style's two colours (top to bottom), with a diagonal white sheen in the smart style only. The owner
// sets the rounded corners and the border.
class GradientBackgroundView : public QWidget {
    Q_OBJECT

public:
    explicit GradientBackgroundView(QWidget* parent = nullptr);

    PanelStyle style() const { return style_; }
    // Recolours at once, without a cross-fade.
    void setStyle(PanelStyle style);
    bool showsSheen() const { return style_ == PanelStyle::smart; }

    double cornerRadius = 0;
    double borderWidth = 0;
    QColor borderColor = Qt::transparent;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PanelStyle style_ = PanelStyle::queue;
};
