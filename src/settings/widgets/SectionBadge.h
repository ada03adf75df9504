#pragma once

#include "settings/widgets/SettingsStyle.h"

#include <QString>
#include <QWidget>

// A section's icon on a rounded tile filled with a diagonal gradient of its accent colour, with a soft
// shadow: the sidebar rows' small tile and the hero's large badge.
class SectionBadge : public QWidget {
    Q_OBJECT

public:
    struct Look {
        int side = 28;
        qreal radius = 7;
        int symbolSize = 14;
        // The accent's opacity at the top-leading and the bottom-trailing corner.
        qreal startOpacity = 0.82;
        qreal endOpacity = 0.48;
        // Shadow: colour, blur radius and downward offset.
        QColor shadow = QColor(0, 0, 0, 36);
        qreal shadowRadius = 3;
        qreal shadowOffset = 1;
    };

    SectionBadge(const QString& symbol, SettingsStyle::NamedColor accent, const Look& look, QWidget* parent = nullptr);

    void setLook(const Look& look);
    void setSymbol(const QString& symbol, SettingsStyle::NamedColor accent);

private:
    void applyShadow();
    void paintEvent(QPaintEvent* event) override;

    QString symbol_;
    SettingsStyle::NamedColor accent_;
    Look look_;
};
