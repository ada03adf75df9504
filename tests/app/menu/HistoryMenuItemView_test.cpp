/*
 * Builds single history rows and checks their fixed layout, the delete button that appears on
 * hover, the two click callbacks and the shortening of long titles. Mouse and hover events are
 * sent straight to the widgets, so the real pointer plays no part.
 */
#include "app/menu/HistoryMenuItemView.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

TEST(HistoryMenuItemViewTest, HoverShowsTheDeleteButtonAndClicksGoToTheirCallbacks)
{
    HistoryMenuItemView row(QStringLiteral("1. alpha"));
    int pastes = 0;
    int deletes = 0;
    row.onPaste = [&pastes] { ++pastes; };
    row.onDelete = [&deletes] { ++deletes; };
    row.show();

    EXPECT_EQ(row.size(), QSize(300, 28));
    EXPECT_EQ(row.deleteButton->toolTip(), "Delete");
    EXPECT_TRUE(row.deleteButton->isHidden());
    EXPECT_EQ(row.titleLabel->text(), "1. alpha");

    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&row, &enter);
    EXPECT_FALSE(row.deleteButton->isHidden());
    // The button sits at the right edge, 10 from it, and is 22 square.
    EXPECT_EQ(row.deleteButton->geometry(), QRect(300 - 10 - 22, 3, 22, 22));

    QTest::mouseClick(row.deleteButton, Qt::LeftButton);
    EXPECT_EQ(deletes, 1);
    EXPECT_EQ(pastes, 0) << "the button's click is not a click on the row";
    // The point (40, 14) lies on the title, far left of the button.
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(40, 14));
    EXPECT_EQ(pastes, 1);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&row, &leave);
    EXPECT_TRUE(row.deleteButton->isHidden());
}

TEST(HistoryMenuItemViewTest, ALongTitleIsCutAtTheTailToFitBeforeTheButton)
{
    const QString title = QStringLiteral("1. ") + QString(200, QLatin1Char('w'));
    HistoryMenuItemView row(title);
    // The full title stays readable from the row; just the label's text is shortened.
    EXPECT_EQ(row.title(), title);
    EXPECT_TRUE(row.titleLabel->text().endsWith(QStringLiteral("\u2026")));
    EXPECT_TRUE(row.titleLabel->text().startsWith(QStringLiteral("1. w")));
    // The pointer has not entered this row, so the space is kept free even while the button is
    // hidden.
    EXPECT_LE(row.titleLabel->geometry().right(), row.deleteButton->geometry().left() - 8);
}

} // namespace
