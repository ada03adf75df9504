/*
 * Drives the panel's small widgets directly, without a running panel, and checks their state,
 * geometry and painted colours. The row tests share a fixture that sets the hover flag by hand,
 * lets the row update its buttons, and then reads back what is left unhidden. The remaining tests
 * build a single view on the stack, change its size, value or style, and compare what it reports.
 * Where a test makes a fake environment, it is constructed before the view and so outlives it.
 */
#include "panel/window/CandidateRowView.h"
#include "panel/widgets/ExtendedHitTestView.h"
#include "panel/widgets/FillProgressRingView.h"
#include "panel/widgets/GradientBackgroundView.h"
#include "panel/widgets/PanelPalette.h"
#include "panel/widgets/SmartSearchIconView.h"

#include "support/QtTestPrinters.h"
#include "support/TestEnvironment.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using Kind = CandidateAppearance::RowKind;

namespace {

// A row as the window lays it out, with the mouse over it or not.
class RowTest : public ::testing::Test {
protected:
    RowTest() { row.setGeometry(8, 0, 218, 28); }
    void hover(bool over)
    {
        row.isHoveringRow = over;
        row.updateActionVisibility(false);
    }
    // Uses isHidden() because isVisible() is also false for a child whose window has not been
    // shown. The stack is asked first: a button inside a hidden stack does not itself count as
    // hidden. Titles come back in the fixed order cell, column, row, save snippet, whatever their
    // positions on screen.
    QStringList shownButtons() const
    {
        QStringList titles;
        if (row.actionStack->isHidden())
            return titles;
        for (QPushButton* button : {row.cellButton, row.columnButton, row.rowButton, row.saveSnippetButton})
            if (!button->isHidden())
                titles << button->text();
        return titles;
    }

    // Declared before the row so that it is constructed first and destroyed last.
    testsupport::FakeEnvironment environment;
    CandidateRowView row;
};

} // namespace

TEST_F(RowTest, EachKindShowsItsButtonsOnlyUnderTheMouse)
{
    struct Case {
        Kind kind;
        QStringList hovered;
        int width;
    };
    const Case cases[] = {
        {Kind::snippet, {}, 0},
        {Kind::queue, {"+"}, 18},
        {Kind::smartSource, {"□", "↓", "→"}, 62},
    };
    // One row is configured again for each kind, so a button left over from the previous kind
    // would show up in the list. Smart Source has to stay the last case, because the geometry
    // checks after the loop use the row as that case leaves it, hovered.
    for (const Case& c : cases) {
        row.configureActions(c.kind);
        hover(false);
        EXPECT_TRUE(shownButtons().isEmpty());
        // childAt() skips hidden children. With the Smart Source stack, 62 wide and ending 8 from
        // the edge, x runs from 148 to 209, so 205 would land on it if it were not hidden.
        EXPECT_EQ(row.childAt(QPoint(205, 14)), nullptr) << "hidden buttons are never hit";
        hover(true);
        EXPECT_EQ(shownButtons(), c.hovered);
        // A hidden stack may still have a width from an earlier layout, so it is counted as 0. The
        // 62 equals three widths of 18 plus 8 for the two gaps.
        EXPECT_EQ(row.actionStack->isHidden() ? 0 : row.actionStack->width(), c.width);
    }
    // Smart Source: the buttons sit at the right end, 8 from the edge, in the order cell, column, row.
    EXPECT_EQ(row.actionStack->geometry().right() + 1, 218 - 8);
    EXPECT_LT(row.cellButton->x(), row.columnButton->x());
    EXPECT_LT(row.columnButton->x(), row.rowButton->x());
    EXPECT_EQ(row.childAt(row.cellButton->mapTo(&row, QPoint(9, 8))), row.cellButton);
    EXPECT_EQ(row.childAt(row.rowButton->mapTo(&row, QPoint(9, 8))), row.rowButton);
    EXPECT_EQ(row.childAt(QPoint(40, 14)), nullptr) << "the labels let presses through to the row";
}

TEST_F(RowTest, APressOnTheRowOrOneOfItsButtonsIsToldAtOnce)
{
    QStringList told;
    QObject::connect(&row, &CandidateRowView::clicked, [&] { told << "row"; });
    QObject::connect(&row, &CandidateRowView::actionClicked, [&](const QString& action) { told << action; });
    row.configureActions(Kind::smartSource);
    hover(true);
    QTest::mousePress(&row, Qt::LeftButton, {}, QPoint(40, 14));
    EXPECT_EQ(told, QStringList{"row"});
    QTest::mouseRelease(&row, Qt::LeftButton, {}, QPoint(40, 14));
    // The list gains "column" alone, so a press on a button must not reach the row beneath and add
    // a second "row".
    QTest::mousePress(row.columnButton, Qt::LeftButton);
    EXPECT_EQ(told, (QStringList{"row", "column"})) << "on the press, not on the release";
    QTest::mouseRelease(row.columnButton, Qt::LeftButton);
    EXPECT_EQ(told, (QStringList{"row", "column"}));
    QTest::mouseClick(&row, Qt::RightButton, {}, QPoint(40, 14));
    EXPECT_EQ(told, (QStringList{"row", "column"})) << "the right button does nothing";
}

// Measures the label without hover first, then with it. The label holds the shortened string
// ending in an ellipsis, while text() still returns the full string, so code that needs the
// content must not read it from the label.
TEST_F(RowTest, TheTextNarrowsForTheButtonsAndThePreviewGivesWayFirst)
{
    row.setContent("1", "A fairly long queue entry that will not fit", QString("and a preview"));
    row.configureActions(Kind::smartSource);
    hover(false);
    const int wide = row.textLabel->width();
    hover(true);
    EXPECT_LT(row.textLabel->width(), wide);
    EXPECT_TRUE(row.textLabel->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(row.previewLabel->width(), 0);
    EXPECT_EQ(row.text(), "A fairly long queue entry that will not fit");
}

TEST_F(RowTest, AShortTextIsShownWholeAndThePreviewTakesTheRest)
{
    row.configureActions(Kind::smartSource);
    hover(false);
    // The samples mix narrow and wide letters, because a label even slightly narrower than its
    // text would shorten it with an ellipsis.
    for (const QString& text : {"a", "beta", "alpha", "Quarterly report", "example.org", "WWWWWWW"}) {
        row.setContent("1", text, QString("Revenue grew in the third quarter"));
        EXPECT_EQ(row.textLabel->text(), text);
        EXPECT_GT(row.previewLabel->width(), 0) << text.toStdString();
        // QRect::right() is the last pixel inside, hence the + 1. A label covering x 30 to 69 puts
        // the preview at 78.
        EXPECT_EQ(row.previewLabel->x(), row.textLabel->geometry().right() + 1 + 8);
    }
}

TEST_F(RowTest, SelectionColoursTheRowAndItsLabels)
{
    row.isSelected = true;
    row.updateSelectionState(false);
    EXPECT_EQ(row.backgroundColor(), PanelPalette::selectedFill());
    EXPECT_EQ(row.labelColor(), PanelPalette::white());
    EXPECT_EQ(row.textLabel->palette().color(QPalette::WindowText), PanelPalette::white());
    row.isSelected = false;
    row.updateSelectionState(false);
    EXPECT_EQ(row.backgroundColor().alpha(), 0);
    EXPECT_EQ(row.indexLabel->palette().color(QPalette::WindowText), PanelPalette::softWhite());
}

TEST(FillProgressRing, ProgressIsClampedAndOnlyRealChangesAnimate)
{
    testsupport::FakeEnvironment environment;
    FillProgressRingView ring;
    // 1.2 is cut to 1.0, which is still a real change from the ring's starting value, so it
    // animates.
    ring.setProgress(1.2, true);
    EXPECT_EQ(ring.currentProgress(), 1.0);
    EXPECT_TRUE(ring.isAnimating());
    // Setting a value without animation also ends the one still running, and the drawn value jumps
    // straight to the new one.
    ring.setProgress(0.5, false);
    EXPECT_FALSE(ring.isAnimating());
    EXPECT_EQ(ring.shownProgress(), 0.5);
    ring.setProgress(0.5005, true);
    EXPECT_FALSE(ring.isAnimating()) << "a change of 0.001 or less does not animate";
    EXPECT_EQ(ring.glowRadius(), 7);
    EXPECT_EQ(ring.progressLineWidth(), 4);
}

// Both children are owned by the container. The button is created second and so lies above the
// label. It is hidden before being enabled again, so that the last check on it depends on hiding
// alone.
TEST(ExtendedHitTest, ADisabledButtonOnTopLetsThePressThroughToTheViewBeneath)
{
    ExtendedHitTestView container;
    container.resize(100, 100);
    auto* beneath = new QLabel(&container);
    beneath->setGeometry(0, 0, 100, 100);
    auto* button = new QPushButton(&container);
    button->setGeometry(10, 10, 40, 40);
    EXPECT_EQ(container.hitTest(QPoint(20, 20)), button);
    button->setEnabled(false);
    EXPECT_EQ(container.hitTest(QPoint(20, 20)), beneath);
    button->hide();
    button->setEnabled(true);
    EXPECT_EQ(container.hitTest(QPoint(20, 20)), beneath);
    EXPECT_EQ(container.hitTest(QPoint(120, 20)), nullptr);
}

TEST(SmartSearchIcon, TheLineWidthFollowsTheSizeDownToAMinimum)
{
    SmartSearchIconView icon;
    icon.resize(18, 18);
    // 1.35 is 0.075 of 18. The same share of 10 would be 0.75, which is why the smaller icon below
    // is expected at the minimum of 1.1.
    EXPECT_DOUBLE_EQ(icon.magnifierLineWidth(), 1.35);
    // The star sits in the lens's gap, at the upper right.
    EXPECT_TRUE(icon.sparklePath().boundingRect().contains(QPointF(10, 5.8)));
    // y grows downwards, so the star has to reach above 2.1, more than 3.7 over the point tested
    // before.
    EXPECT_LT(icon.sparklePath().boundingRect().top(), 5.8 - 3.7);
    icon.resize(10, 10);
    EXPECT_DOUBLE_EQ(icon.magnifierLineWidth(), 1.1);
    EXPECT_TRUE(icon.testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(GradientBackground, TheSmartStyleAddsTheSheenAtOnce)
{
    GradientBackgroundView view;
    view.resize(100, 100);
    // grab() paints the view afresh on each call, even when it is not on screen. The pixel is in
    // the middle, one below the top edge.
    const auto topColour = [&] { return view.grab().toImage().pixelColor(50, 1); };
    const QColor queue = topColour();
    view.setStyle(PanelStyle::smart);
    EXPECT_TRUE(view.showsSheen());
    // No time passes between the style change and this grab, so a sheen that faded in would fail
    // here.
    EXPECT_NE(topColour(), queue);
    view.setStyle(PanelStyle::queue);
    EXPECT_FALSE(view.showsSheen());
    EXPECT_EQ(topColour(), queue);
}
