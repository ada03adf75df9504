#include "common/StyleSheet.h"

#include "support/QtTestPrinters.h"

#include <QColor>
#include <QPalette>
#include <QWidget>
#include <gtest/gtest.h>

TEST(StyleSheet, ColoursAreWrittenWithTheirOpacityAndReadBackByQt)
{
    struct Case {
        int line;
        QColor colour;
        QString text;
    };
    const Case cases[] = {
        {__LINE__, QColor(5, 176, 171), "rgba(5, 176, 171, 1.000)"},
        {__LINE__, QColor::fromRgbF(1, 1, 1, 0.15f), "rgba(255, 255, 255, 0.150)"},
        {__LINE__, QColor(66, 56, 147, 194), "rgba(66, 56, 147, 0.761)"},
        {__LINE__, QColor(Qt::transparent), "rgba(0, 0, 0, 0.000)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(StyleSheet::rgba(c.colour), c.text);

        QWidget widget;
        widget.setStyleSheet(QStringLiteral("QWidget { color: %1; }").arg(StyleSheet::rgba(c.colour)));
        widget.ensurePolished();
        EXPECT_EQ(widget.palette().color(QPalette::WindowText).rgba(), c.colour.rgba());
    }
}
