/*
 * Drives the panel's window through its list modes and the Smart Fill preview, and compares what
 * it shows and does with exact figures. Rows come from a fake host's controller, or a test builds
 * a CandidatePopupState and hands it to window.update() itself. Keys, clicks and wheel turns
 * mostly go to the top-level window handle, so Qt routes them to the focused or hit widget; their
 * effect is then read from the controller's state, the host's list of calls, the stores or the
 * probe. Input needs a shown window, while sizes and colours can be read without showing it. The
 * last part builds windows without the fixture, because the compositor setting has to be in place
 * before the window exists.
 */
#include "panel/window/CandidateWindow.h"

#include "panel/FakePanelHost.h"
#include "common/ProgramMark.h"
#include "panel/window/CandidateWindowProbe.h"
#include "support/QtTestPrinters.h"
#include "support/ShownText.h"
#include "panel/widgets/PanelPalette.h"

#include <QApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QPainter>
#include <QTest>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>
#include <gtest/gtest.h>

using panelfixtures::describe;
using panelfixtures::FakePanelHost;
using panelfixtures::source;
using testsupport::shownText;
using Control = CandidateWindowProbe::Control;

namespace {

// Counts from zero: numbered(2) gives "entry 0" and "entry 1", so the number in a text equals its
// row index.
QStringList numbered(int count)
{
    QStringList queue;
    for (int i = 0; i < count; ++i)
        queue << QStringLiteral("entry %1").arg(i);
    return queue;
}

// How far apart two colours are, channel by channel.
int distance(const QColor& a, const QColor& b)
{
    // The largest difference counts, not the sum: (10, 20, 30) and (12, 15, 30) are 5 apart. Alpha
    // is left out, so corners that must be clear are checked separately.
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// Blends a translucent colour onto a base taken as opaque, and the result is opaque too. A base
// channel of 0.4 under white at alpha 0.103 gives 0.4 * 0.897 + 0.103, about 0.46.
QColor over(const QColor& base, const QColor& top)
{
    const double alpha = top.alphaF();
    return QColor::fromRgbF(float(base.redF() * (1 - alpha) + top.redF() * alpha),
                            float(base.greenF() * (1 - alpha) + top.greenF() * alpha),
                            float(base.blueF() * (1 - alpha) + top.blueF() * alpha));
}

// Members are built in the order they are declared and destroyed in reverse, so the window goes
// before the host and the stores it refers to. Keep stores first, since both the host and the
// window are built from it.
class CandidateWindowTest : public ::testing::Test {
protected:
    // Runs once all members exist: from here the host and the window are connected, and opening a
    // list through the controller reaches the window.
    CandidateWindowTest() { host.attach(window); }
    // The window is hidden while the host and the stores are still alive, before any member is
    // destroyed.
    ~CandidateWindowTest() override { window.hide(); }

    void openQueue(const QStringList& queue)
    {
        // The stores are filled as well as the rows, because keys such as Delete act on the stored
        // entries and not on the listed rows.
        stores.setQueue(queue);
        // The rows as listed, also beyond the queue's limit of 10.
        host.controller().open(PopupMode::queue, CandidateRows::queueRows(queue));
    }
    void openSources(const QList<SmartSource>& sources)
    {
        // Stored and listed sources must agree, so that a test can delete a row and then look for
        // the result in the store.
        stores.sources->sources = sources;
        host.controller().open(PopupMode::smartSource, CandidateRows::sourceRows(sources));
    }
    void showAt(QPointF anchor)
    {
        // The second argument stays empty, so the anchor alone, or its fallbacks, decides the
        // position.
        window.show(anchor, std::nullopt);
        // Lets pending show and focus events run, so that keys sent next find the widget that
        // should have the keyboard.
        QApplication::processEvents();
    }
    // A key typed into the shown panel, as the window system delivers it: to its top-level window.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(window.windowHandle(), key, modifiers);
    }
    void type(const QString& text)
    {
        // Each character is sent as its Latin-1 code, so the text has to stay within Latin-1.
        for (QChar character : text)
            QTest::keyClick(window.windowHandle(), character.toLatin1());
    }
    // A reference to the live state: it follows later keys and clicks. Tests that want to change
    // something take a copy first.
    const CandidatePopupState& state() { return host.controller().state(); }

    panelfixtures::Stores stores;
    FakePanelHost host{stores};
    CandidateWindow window{stores.executor, stores.contexts};
    CandidateWindowProbe probe{window};
};

} // namespace

TEST_F(CandidateWindowTest, ExactSizesOfTheListAndThePreview)
{
    struct Case {
        // Filled with __LINE__ and passed to SCOPED_TRACE, so a failure inside the shared loop
        // names the row of the table it came from.
        int line;
        int count;
        bool expanded;
        QSize window;
        int shownRows;
    };
    // One row gives 91 and each further shown row adds 32: four rows are 91 + 3 * 32 = 187, nine
    // are 91 + 8 * 32 = 347. An empty list keeps the height of one row, which leaves room for the
    // status text. Collapsed lists stop at four rows and expanded ones at nine, so 14 entries
    // measure the same as 9.
    const Case cases[] = {
        {__LINE__, 0, false, {230, 91}, 0}, {__LINE__, 1, false, {230, 91}, 1},
        {__LINE__, 4, false, {230, 187}, 4}, {__LINE__, 4, true, {230, 187}, 4},
        {__LINE__, 9, false, {230, 187}, 4}, {__LINE__, 9, true, {230, 347}, 9},
        {__LINE__, 14, true, {230, 347}, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        openQueue(numbered(c.count));
        if (c.expanded) {
            // The changed copy goes straight to the window, so the controller's own state stays
            // collapsed and the next case is not affected by it.
            CandidatePopupState expanded = state();
            expanded.isCandidateListExpanded = true;
            window.update(expanded);
        }
        EXPECT_EQ(window.size(), c.window);
        EXPECT_EQ(probe.cardSize(), c.window);
        EXPECT_EQ(probe.shownRowCount(), c.shownRows);
        // The rows sit 4 apart from 5 below the separator, and the last one ends above the footer.
        if (c.shownRows > 0)
            EXPECT_EQ(probe.rowRect(c.shownRows - 1).bottom() + 1 + 5 + 2, probe.footerTop());
    }

    CandidatePopupState preview;
    preview.isOpen = true;
    preview.mode = PopupMode::smartFillPreview;
    preview.smartFillMode = SmartFillMode::row;
    // Two more rows add 60 to the card, but twelve rows stop at 440, where the rows view has to
    // scroll. The window is always 60 higher than the card here, which makes room for the part of
    // the Fill button that hangs below it.
    for (const auto& [rows, cardHeight] : {std::pair{1, 188}, {3, 248}, {12, 440}}) {
        preview.previewItems.clear();
        for (int i = 0; i < rows; ++i)
            preview.previewItems.append(PreviewItem{QUuid::createUuid(), "Field", "", true, {}, {}, {}});
        window.update(preview);
        EXPECT_EQ(window.size(), QSize(430, cardHeight + 60)) << rows;
        EXPECT_EQ(probe.cardSize(), QSize(430, cardHeight)) << rows;
    }
}

TEST_F(CandidateWindowTest, ThePreviewLayoutHangsTheFillButtonBelowTheCard)
{
    CandidatePopupState preview;
    preview.isOpen = true;
    preview.mode = PopupMode::smartFillPreview;
    preview.smartFillMode = SmartFillMode::column;
    preview.previewItems = {PreviewItem{QUuid::createUuid(), "Name", "", true, {}, {}, {}}};
    window.update(preview);

    // The middle of the card's bottom edge: half of the width 430, and the height 188 of a card
    // with one row. Button, disc and ring are all centred here, so each offset is half of its
    // size, such as 36 for the button's 72.
    const QPoint bottomCentre(215, 188);
    EXPECT_EQ(probe.rect(Control::fill), QRect(bottomCentre - QPoint(36, 36), QSize(72, 72)));
    EXPECT_EQ(probe.fillDiscRect(), QRect(bottomCentre - QPoint(42, 42), QSize(84, 84)));
    EXPECT_EQ(probe.fillRingRect(), QRect(bottomCentre - QPoint(38, 38), QSize(76, 76)));
    // The ring is compared by its place among the window's children, because Qt paints later
    // siblings over earlier ones.
    EXPECT_TRUE(probe.isRingOverFillButton());
    // The card starts at the window's top left.
    EXPECT_EQ(probe.rect(Control::format), QRect(268, 10, 74, 26));
    // Format ends at 268 + 74 = 342, which leaves 4 before Close, and Close ends at 420, 10 from
    // the card's right edge.
    EXPECT_EQ(probe.rect(Control::close), QRect(346, 10, 74, 26));
    EXPECT_EQ(probe.title(Control::close), "Close");
    EXPECT_TRUE(probe.isShown(Control::fillNext));
    EXPECT_EQ(probe.title(Control::fillNext), "Fill & Next Column");
    EXPECT_FALSE(probe.isEnabled(Control::fillNext)) << "no source to continue with";
    // Placed from the card's bottom right corner: 12 of margin on both sides and a size of 148 x
    // 28, which gives (270, 148).
    EXPECT_EQ(probe.rect(Control::fillNext).topLeft(), QPoint(430 - 12 - 148, 188 - 12 - 28));
    // 18 + 394 = 412, so the margin of 18 on the left is repeated on the right of the 430 wide
    // card.
    EXPECT_EQ(probe.previewViewport(), QRect(18, 50, 394, 40));
    EXPECT_FALSE(probe.isSearchShown());
    EXPECT_FALSE(probe.isFooterShown());
    EXPECT_EQ(probe.modeIcon(), "▤");
}

TEST_F(CandidateWindowTest, EachModesColoursInAGrab)
{
    struct Case {
        int line;
        PopupMode mode;
        QColor top;
        QColor sheenAtTop;
        QColor bottom;
    };
    const QColor clear(0, 0, 0, 0);
    // The sheen runs from the top-left corner (alpha 0.18) to 0.06 at 48 % of the diagonal: sampled at
    // (115, 3) of a 230 x 187 card it is about 0.103.
    const QColor sheen = QColor::fromRgbF(1, 1, 1, 0.103f);
    const Case cases[] = {
        {__LINE__, PopupMode::queue, PanelPalette::queueTop(), clear, PanelPalette::queueBottom()},
        {__LINE__, PopupMode::snippet, PanelPalette::queueTop(), clear, PanelPalette::queueBottom()},
        {__LINE__, PopupMode::smartSource, PanelPalette::smartTop(), sheen, PanelPalette::smartBottom()},
    };
    // The same four rows are listed in all three modes, so the card keeps one size and the sample
    // points below stay valid; only the colours may differ.
    stores.setQueue(numbered(4));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        host.controller().open(c.mode, CandidateRows::queueRows(numbered(4)));
        ASSERT_EQ(window.size(), QSize(230, 187));
        const QImage image = window.grab().toImage();
        // (115, 3) projects to about 0.31 of the diagonal, so the sheen there is 0.18 - 0.12 *
        // 0.31 / 0.48, about 0.103. The tolerance allows for the sample lying a little inside the
        // edge, where the card's colour need not be exactly that of its end.
        EXPECT_LE(distance(image.pixelColor(115, 3), over(c.top, c.sheenAtTop)), 6) << image.pixelColor(115, 3).name().toStdString();
        EXPECT_LE(distance(image.pixelColor(200, 184), c.bottom), 8) << image.pixelColor(200, 184).name().toStdString();
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "the rounded corner is clear";
    }

    // The selected row is lighter than the card around it.
    openQueue(numbered(4));
    // The row takes its selected look over 0.1 s.
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe.rowBackground(0) == PanelPalette::selectedFill(); }));
    const QImage image = window.grab().toImage();
    // The row's centre would be a poor sample, since its text may be drawn there, so the point
    // lies 90 further right.
    const QPoint selected = probe.rowCentre(0) + QPoint(90, 0);
    // Rows are 28 high, so 16 above the centre is just outside the first row, on the bare card.
    // Blending the selected fill over that pixel gives the expected colour without knowing the
    // card's gradient at this height.
    const QColor fill = over(image.pixelColor(selected.x(), selected.y() - 16), PanelPalette::selectedFill());
    EXPECT_LE(distance(image.pixelColor(selected), fill), 8);
}

TEST_F(CandidateWindowTest, ButtonTitlesShowEveryAmpersandAndBindNoKey)
{
    struct Case {
        int line;
        // Without a value the case opens a source list instead of a preview, because Auto Fill
        // belongs to that mode.
        std::optional<SmartFillMode> preview; // else Smart Source mode
        Control button;
        QString title;
    };
    const Case cases[] = {
        {__LINE__, SmartFillMode::row, Control::fillNext, "Fill & Next Row"},
        {__LINE__, SmartFillMode::column, Control::fillNext, "Fill & Next Column"},
        {__LINE__, SmartFillMode::row, Control::fill, "Fill"},
        {__LINE__, SmartFillMode::row, Control::close, "Close"},
        {__LINE__, SmartFillMode::row, Control::format, "Format"},
        {__LINE__, std::nullopt, Control::autoFill, "Auto Fill"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        if (c.preview) {
            CandidatePopupState preview;
            preview.isOpen = true;
            preview.mode = PopupMode::smartFillPreview;
            preview.smartFillMode = c.preview;
            preview.previewItems = {PreviewItem{QUuid::createUuid(), "Name", "Ann", true, {}, {}, {}}};
            window.update(preview);
        } else {
            openSources({source("Notes")});
        }
        EXPECT_EQ(probe.title(c.button), c.title);
        // Qt takes a single "&" in a button's text as the mark of a shortcut letter: it would
        // vanish from the title and bind an Alt key. All buttons below the window are searched,
        // not just the one of this case.
        for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
            EXPECT_TRUE(button->shortcut().isEmpty()) << shownText(button).toStdString();
    }
}

TEST_F(CandidateWindowTest, TheSearchFieldShowsTheStatesQueryAfterTab)
{
    stores.setSnippets({{"sig", "Best regards"}});
    openQueue({"C", "B", "A"});
    showAt({300, 200});
    // The query now matches no queue entry, and the list holds the snippet instead.
    type("sig");
    EXPECT_EQ(state().query, "sig");
    EXPECT_EQ(describe(state().items), (QStringList{"s:sig"}));

    press(Qt::Key_Tab); // to Smart Source mode: the search is emptied
    EXPECT_EQ(state().mode, PopupMode::smartSource);
    EXPECT_FALSE(probe.isSearchShown());
    press(Qt::Key_Tab); // back to the queue with the empty search
    EXPECT_EQ(state().mode, PopupMode::queue);
    EXPECT_EQ(state().query, "");
    // Compared separately from the state's query: the field is a widget with its own text, which
    // could still say "sig" after the state was emptied.
    EXPECT_EQ(probe.searchText(), "") << "the field shows the query the state holds";
    EXPECT_EQ(describe(state().items), (QStringList{"q:C@0", "q:B@1", "q:A@2"}));
}

TEST_F(CandidateWindowTest, KeysReachTheControllerAndTheHost)
{
    openQueue({"C", "B", "A"});
    showAt({300, 200});
    // Text typed later must land in the search field, so a missing focus ends the test here.
    ASSERT_TRUE(probe.searchHasKeyboard());

    press(Qt::Key_Down);
    EXPECT_EQ(state().selectedIndex, 1);
    press(Qt::Key_Space);
    // With an empty search, Space moves the selection on like Down; once text has been typed it is
    // a character, as checked below.
    EXPECT_EQ(state().selectedIndex, 2);
    press(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(state().selectedIndex, 1);
    // Digits are counted from 1 on the keys and from 0 in the host's calls, so 2 becomes "digit
    // 1".
    press(Qt::Key_2);
    press(Qt::Key_At, Qt::ShiftModifier); // Shift+2
    press(Qt::Key_Return);
    press(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(host.calls, (QStringList{"digit 1", "digit 1", "confirm", "paste all vertical"}));
    EXPECT_EQ(probe.searchText(), "") << "digits select rows instead of typing";

    // Cleared, so that an empty list after the next key proves that the key itself led to no call.
    host.calls.clear();
    host.operational = false;
    press(Qt::Key_Right, Qt::ControlModifier); // passed on: not operational
    EXPECT_TRUE(host.calls.isEmpty());

    type("x");
    press(Qt::Key_Space); // typed into the search
    press(Qt::Key_Backspace);
    EXPECT_EQ(probe.searchText(), "x");
    press(Qt::Key_Backspace);
    EXPECT_EQ(probe.searchText(), "");
    // With text in the search Backspace edits it, while with an empty search the deleting keys
    // remove the selected entry. Both presses above had a character left to remove.
    EXPECT_EQ(stores.history->items().size(), 3) << "editing the search deletes nothing";

    press(Qt::Key_Escape);
    EXPECT_EQ(host.calls, (QStringList{"cancel"}));
}

TEST_F(CandidateWindowTest, WhileAnInputMethodComposesInTheSearchItsKeysAreItsOwn)
{
    openQueue({"B", "A"});
    showAt({300, 200});
    // The composing event below is sent to whichever widget has the focus, so that has to be the
    // search field.
    ASSERT_TRUE(probe.searchHasKeyboard());
    // The first argument is the text still being composed, not yet part of the field's text. While
    // it is not empty, Return must not confirm and Down must not move the selection.
    QInputMethodEvent composing(QStringLiteral("ni"), {});
    QApplication::sendEvent(QApplication::focusWidget(), &composing);
    press(Qt::Key_Return);
    press(Qt::Key_Down);
    EXPECT_TRUE(host.calls.isEmpty());
    EXPECT_EQ(state().selectedIndex, 0);

    QInputMethodEvent cancelled; // no text left to compose
    QApplication::sendEvent(QApplication::focusWidget(), &cancelled);
    press(Qt::Key_Down);
    EXPECT_EQ(state().selectedIndex, 1) << "the composition ended: the panel's keys again";
}

TEST_F(CandidateWindowTest, DigitsCountByTheKeysPositionOnEveryLayout)
{
    openQueue({"C", "B", "A"});
    showAt({300, 200});
    // The second key of the number row (X keycode 11) as layouts report it: "2", Shift+2 as "@" (US) or
    // '"' (UK, German), "é" (French); the keypad's 2 (keycode 88) is no row digit.
    struct Case {
        int line;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        quint32 keycode;
        quint32 keysym;
        QString text;
        QStringList calls;
    };
    // The first four cases share keycode 11 and differ in what the layout makes of it. The keypad
    // case comes last, and it alone may leave text in the search, which is checked once after the
    // loop.
    const Case cases[] = {
        {__LINE__, Qt::Key_2, Qt::NoModifier, 11, '2', "2", {"digit 1"}},
        {__LINE__, Qt::Key_At, Qt::ShiftModifier, 11, '@', "@", {"digit 1"}},
        {__LINE__, Qt::Key_QuoteDbl, Qt::ShiftModifier, 11, '"', "\"", {"digit 1"}},
        {__LINE__, Qt::Key_Eacute, Qt::NoModifier, 11, 0xe9, "é", {"digit 1"}},
        {__LINE__, Qt::Key_2, Qt::KeypadModifier, 88, 0xffb2, "2", {}},
    };
    // The fake key map says that keycode 11 is digit 2, the second row, hence "digit 1". Keycode
    // 88 is not entered, so the key falls through to the search field.
    stores.environment.fakes.keyMap->digits.insert(11, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        host.calls.clear();
        // QTest's key helpers take no keycode, so the event is built by hand with the keycode as
        // its native scan code and the keysym as its native virtual key.
        QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, c.keycode, c.keysym, 0, c.text);
        QApplication::sendEvent(window.windowHandle(), &event);
        EXPECT_EQ(host.calls, c.calls);
    }
    EXPECT_EQ(probe.searchText(), "2") << "the keypad's 2 is typed";
}

TEST_F(CandidateWindowTest, DeletingTheLastQueueEntryClosesThePanelWithACountOfZero)
{
    openQueue({"only"});
    showAt({300, 200});
    press(Qt::Key_Delete);
    EXPECT_TRUE(stores.history->items().isEmpty());
    // The order matters: the panel is closed first, and only then is the remaining count of 0
    // reported.
    EXPECT_EQ(host.calls, (QStringList{"cancel", "feedback 0"}));

    // The last Smart Source goes, the panel stays.
    host.calls.clear();
    openSources({source("one")});
    showAt({300, 200});
    // In this mode the search field is hidden and holds no text, so Backspace deletes the selected
    // source just as Delete removes a queue entry.
    press(Qt::Key_Backspace);
    EXPECT_TRUE(stores.sources->sources.isEmpty());
    EXPECT_TRUE(host.calls.isEmpty());
    EXPECT_EQ(probe.statusText(), "Alt+Shift+C to add sources");
}

TEST_F(CandidateWindowTest, SmartSourceKeysAskForPreviewsAndLogTheCellRequest)
{
    const SmartSource invoice = source("Invoice");
    openSources({invoice});
    showAt({300, 200});
    EXPECT_TRUE(probe.panelItselfHasKeyboard()) << "the search field is hidden in Smart Source mode";
    // Captured only from here on, so the first line in it belongs to the Return below.
    testsupport::LogCapture log;
    press(Qt::Key_Return);
    // value(0) gives an empty string when nothing was logged, so the test then fails on the
    // comparison instead of stopping on an index out of range.
    EXPECT_EQ(log.lines.value(0), "Smart Fill requested: cell, source=Invoice ("
                                      + invoice.id.toString(QUuid::WithoutBraces).toUpper() + ")");
    // No sheet context was pushed: the request is refused and the list stays.
    EXPECT_EQ(log.lines.last(), "SmartFillRequest blocked: mode=cell, reason=Select a Sheet Cell First");
    EXPECT_EQ(host.controller().state().mode, PopupMode::smartSource);
    press(Qt::Key_S, Qt::ControlModifier); // nothing to save: no queue entry
    // The list has one row, yet index 2 is still reported: the window does not compare the digit
    // with the number of rows.
    press(Qt::Key_3);                      // digits still select (and paste nothing, the host decides)
    EXPECT_EQ(host.calls, (QStringList{"digit 2"}));
}

TEST_F(CandidateWindowTest, ClicksOnRowsPasteQueueEntriesAndRunTheirActions)
{
    openQueue({"C", "B", "A"});
    showAt({300, 200});
    // The row acts on the press, before the button comes up.
    probe.press(probe.rowCentre(1));
    EXPECT_EQ(host.calls, (QStringList{"click 1"}));
    // The press has already pasted, so the release must not add a second "click 1".
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, probe.rowCentre(1));
    EXPECT_EQ(host.calls, (QStringList{"click 1"})) << "once";

    // The row under the mouse shows "+": a press on it saves the entry as a snippet.
    host.calls.clear();
    // The action buttons show only while the mouse is over the row; without this the press would
    // land on the row's body and paste.
    probe.hoverRow(2);
    probe.press(probe.rowActionCentre(2, "snippet"));
    // Row 2 holds A, the last of the three entries. The panel is cancelled before the editor
    // opens, and no "click 2" appears, so the button keeps the press from the row.
    EXPECT_EQ(host.calls, (QStringList{"cancel", "snippet editor A"}));
    // Ends the press, so that no mouse button counts as held when the next part clicks.
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, probe.rowActionCentre(2, "snippet"));

    // A Smart Source row's body does nothing; its buttons ask for previews.
    host.calls.clear();
    openSources({source("one"), source("two")});
    probe.click(probe.rowCentre(0));
    EXPECT_TRUE(host.calls.isEmpty());
    testsupport::LogCapture log;
    probe.hoverRow(1);
    probe.click(probe.rowActionCentre(1, "column"));
    EXPECT_TRUE(log.lines.contains("SmartFillRequest blocked: mode=column, reason=Select a Sheet Cell First"));
}

TEST_F(CandidateWindowTest, ScrollingMovesTheSelectionByWholeSteps)
{
    openQueue(numbered(6));
    showAt({300, 200});
    // Over a row, as the window system delivers it: the row passes it on to the window.
    const QPointF inside = probe.rowCentre(2);
    // One wheel event from the window system's side: a mouse reports only the angle, 120 for a
    // notch, and a touchpad also reports pixels. The time matters only to events without phases.
    const auto wheel = [&](QPoint pixels, QPoint angle, Qt::ScrollPhase phase, quint64 time = 0) {
        QWheelEvent event(inside, window.mapToGlobal(inside), pixels, angle, Qt::NoButton, Qt::NoModifier, phase,
                          false);
        event.setTimestamp(time);
        // Qt flags events from the window system as spontaneous, and a hand-made one is not.
        // QApplication::sendEvent() would clear the flag again, so notify() is called directly.
        QSpontaneKeyEvent::setSpontaneous(&event);
        QApplication::instance()->notify(window.windowHandle(), &event);
    };
    wheel({}, {0, -120}, Qt::NoScrollPhase); // one notch down
    EXPECT_EQ(state().selectedIndex, 1);
    wheel({0, -5}, {0, -5}, Qt::ScrollBegin);
    wheel({0, -8}, {0, -8}, Qt::ScrollUpdate);
    EXPECT_EQ(state().selectedIndex, 2);
    // A step takes 12 pixels: -5 and -8 make -13, which is one row down with -1 left over for the
    // next event of the gesture.
    EXPECT_EQ(probe.scrollRemainder(), -1);
    wheel({0, -1}, {0, -1}, Qt::ScrollEnd);
    // The end of the gesture drops what is left, so a later one starts from zero and does not
    // inherit part of a step.
    EXPECT_EQ(probe.scrollRemainder(), 0);

    // Without phases, as on X11: a pause ends the gesture, and its remainder goes with it.
    wheel({0, -10}, {0, -10}, Qt::NoScrollPhase, 1000);
    wheel({0, -10}, {0, -10}, Qt::NoScrollPhase, 1010);
    EXPECT_EQ(state().selectedIndex, 3);
    // -20 in all is one step of 12 with -8 left. Only 10 ms lie between the two events, so they
    // count as one gesture.
    EXPECT_EQ(probe.scrollRemainder(), -8);
    wheel({0, -10}, {0, -10}, Qt::NoScrollPhase, 1500);
    EXPECT_EQ(state().selectedIndex, 3);
    // After 490 ms the -8 is forgotten. Had it been kept, -18 would have moved the selection once
    // more.
    EXPECT_EQ(probe.scrollRemainder(), -10);

    openQueue(numbered(4)); // four rows collapsed: nothing to scroll
    wheel({}, {0, -120}, Qt::NoScrollPhase);
    EXPECT_EQ(state().selectedIndex, 0);
}

TEST_F(CandidateWindowTest, ShownBelowAndRightOfTheAnchorAndKeptOnTheScreen)
{
    openQueue(numbered(4));
    struct Case {
        int line;
        std::optional<QPointF> anchor;
        QPoint mouse;
        QPoint expected;
    };
    // The panel goes 4 right of and 8 below the point it is given. In the corner it is pushed back
    // onto the 1280 x 800 screen: 1280 - 230 = 1050 and 800 - 187 = 613. An anchor of (0, 0) or
    // one off the screen gives way to the mouse, and when the mouse is off the screen too the
    // panel is centred, with x at (1280 - 230) / 2 = 525.
    const Case cases[] = {
        {__LINE__, QPointF(300, 200), {}, {304, 208}},
        {__LINE__, QPointF(1270, 790), {}, {1050, 613}}, // the screen's corner
        {__LINE__, QPointF(0, 0), {640, 300}, {644, 308}},
        {__LINE__, QPointF(-50, -50), {-1, -1}, {525, 218}}, // centred, 100 above the middle
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Has to be set before show(), which chooses the position.
        stores.environment.fakes.screens->mouse = c.mouse;
        window.show(c.anchor, std::nullopt);
        EXPECT_EQ(window.pos(), c.expected);
        window.hide();
    }
    // Drops what the showings in the loop recorded, so that the list below comes from a single
    // show().
    stores.environment.fakes.recorder->clear();
    window.show(QPointF(300, 200), std::nullopt);
    EXPECT_EQ(stores.environment.fakes.recorder->descriptions(), (QStringList{"panel focus"}));
    EXPECT_TRUE(stores.environment.fakes.panelFocus->holds(quint32(window.winId())));
}

TEST_F(CandidateWindowTest, GrowingKeepsTheTopEdgeAndFollowingMovesWithoutClamping)
{
    openQueue(numbered(1));
    window.show(QPointF(300, 600), std::nullopt);
    EXPECT_EQ(window.geometry(), QRect(304, 608, 230, 91));
    // 608 + 187 = 795 stays within the screen's 800, so the top edge does not move.
    openQueue(numbered(4)); // 187 high still fits below 608
    EXPECT_EQ(window.geometry(), QRect(304, 608, 230, 187));
    CandidatePopupState expanded = state();
    // Rows and flag are changed in a copy and given to the window directly; the controller still
    // lists four.
    expanded.items = CandidateRows::queueRows(numbered(9));
    expanded.isCandidateListExpanded = true;
    window.update(expanded); // 347 high: pushed up to stay on the screen
    // 608 + 347 = 955 would pass the bottom of the screen, so the top moves up to 453.
    EXPECT_EQ(window.geometry(), QRect(304, 800 - 347, 230, 347));

    window.moveBy(30, 0);
    EXPECT_EQ(window.pos(), QPoint(334, 453));
    window.moveBy(0, 1000);
    // 453 + 1000 puts the panel wholly below the screen and it stays there: only showing and
    // resizing keep it on the screen, not moveBy().
    EXPECT_EQ(window.pos(), QPoint(334, 1453));
    // The points are in screen coordinates and are tested against the moved window: its left edge
    // is at 334, so x = 340 is inside and x = 300 is not.
    EXPECT_TRUE(window.containsInteractivePoint(QPoint(340, 1460)));
    EXPECT_FALSE(window.containsInteractivePoint(QPoint(300, 1460)));
}

TEST_F(CandidateWindowTest, PasteAllButtonsNeedTheQueueAndDesktopAccess)
{
    openQueue({"B", "A"});
    showAt({300, 200});
    EXPECT_TRUE(probe.isPasteAllShown());
    EXPECT_TRUE(probe.isEnabled(Control::pasteAllVertical));
    EXPECT_EQ(probe.toolTip(Control::pasteAllVertical), "Ctrl+↓ Paste vertical / Fill Column");
    EXPECT_EQ(probe.toolTip(Control::pasteAllInline), "Ctrl+→ Paste inline / Fill Row");
    // These act when the button comes up, as buttons do.
    probe.press(probe.centre(Control::pasteAllInline));
    EXPECT_TRUE(host.calls.isEmpty());
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, probe.centre(Control::pasteAllInline));
    // Access is taken away after the window is shown, so the click has to ask for it anew. It then
    // brings a message in place of the paste.
    host.desktopAccess = false;
    probe.click(Control::pasteAllVertical);
    EXPECT_EQ(host.calls, (QStringList{"paste all inline", "message Accessibility Required"}));

    openQueue({});
    EXPECT_FALSE(probe.isEnabled(Control::pasteAllVertical));
    EXPECT_EQ(probe.statusText(), "Alt+C to copy");
    EXPECT_TRUE(probe.isStatusShown());
}

TEST_F(CandidateWindowTest, TheSwitchPillAndTheQuitLink)
{
    openQueue({"A"});
    showAt({300, 200});
    EXPECT_EQ(probe.switchText(), "switch");
    EXPECT_EQ(probe.quitText(), "Quit Vendrigal");
    // Clicking the pill changes the controller's mode, and the pill's hover colour follows the new
    // mode.
    probe.click(probe.switchCentre());
    EXPECT_EQ(state().mode, PopupMode::smartSource);
    EXPECT_EQ(probe.switchHoverColour(), PanelPalette::smartAccent());
    // The enter and leave events are sent to the pill itself, so the result does not depend on
    // where the real mouse pointer is.
    probe.hoverSwitch(true);
    EXPECT_EQ(probe.switchTextColour(), PanelPalette::smartAccent());
    probe.hoverSwitch(false);
    EXPECT_EQ(probe.switchTextColour(), PanelPalette::white());
    probe.click(probe.quitCentre());
    EXPECT_EQ(host.calls, (QStringList{"quit"}));

    // The controller outlives the link to the window, so its unchanged mode shows that the click
    // went nowhere.
    window.setHost(nullptr);
    probe.click(probe.switchCentre()); // no host: nothing
    EXPECT_EQ(state().mode, PopupMode::smartSource);
}

TEST_F(CandidateWindowTest, TheDebugMenuAddsTheLayoutAndHitTestLines)
{
    CandidatePopupState preview;
    preview.isOpen = true;
    preview.mode = PopupMode::smartFillPreview;
    preview.smartFillMode = SmartFillMode::row;
    // Twelve rows are more than the card can show, so the logged content height and viewport
    // height differ.
    for (int i = 0; i < 12; ++i)
        preview.previewItems.append(PreviewItem{QUuid::createUuid(), "Field", "", true, {}, {}, {}});
    // The window is never shown here; moving it away from the origin makes the frame in the log
    // and the tested points unmistakable.
    window.move(100, 50);

    testsupport::LogCapture quiet;
    window.update(preview);
    EXPECT_FALSE(window.containsInteractivePoint(QPoint(20, 20)));
    EXPECT_TRUE(quiet.lines.isEmpty()) << "only with the debug menu";

    testsupport::ScopedEnv env;
    // The window was built and updated before these are set, and the next update must log all the
    // same, so the variables have to be read at the time of use and not kept from an earlier look.
    env.set("VENDRIGAL_ENABLE_DEBUG_MENU", "1");
    env.set("VENDRIGAL_INTERNAL_DEBUG", "1");
    testsupport::LogCapture log;
    window.update(preview);
    EXPECT_TRUE(window.containsInteractivePoint(QPoint(120, 60)));
    // The content of 392 exceeds the viewport of 296, so the rows scroll. The panel's height is
    // that of the whole window, 440 for the card and 60 below it.
    EXPECT_TRUE(log.lines.contains(
        "[PreviewPanel] update: itemCount=12, contentHeight=392.0, viewportHeight=296.0, panelHeight=500.0"))
        << log.lines.join('\n').toStdString();
    EXPECT_TRUE(log.lines.contains("[CandidateWindow] outside-click hit test: point=(120, 60), candidateFrame=(100, 50, "
                                   "430, 500), formatFrame=none, insideCandidate=true, insideFormat=false"))
        << log.lines.join('\n').toStdString();
}

TEST(CandidateWindowShape, WithoutACompositorTheWindowIsCutToItsCardAndDisc)
{
    testsupport::FakeEnvironment environment;
    // Set before the window is built, because the translucent background is checked right after
    // construction. This is why the fixture, whose window is a member, is not used.
    environment.fakes.desktop->compositor = false;
    PermissionManager permissions;
    PasteManager pasteManager{permissions};
    SmartFillExecutor executor{pasteManager, permissions};
    GoogleSheetsContextStore contexts{permissions};
    CandidateWindow window{executor, contexts};
    EXPECT_FALSE(window.testAttribute(Qt::WA_TranslucentBackground));

    CandidatePopupState preview;
    preview.isOpen = true;
    preview.mode = PopupMode::smartFillPreview;
    preview.smartFillMode = SmartFillMode::cell;
    window.update(preview);
    // Without translucency the window would be a solid rectangle, so the mask has to cut away the
    // corners and the band on both sides of the disc.
    const QRegion mask = window.mask();
    EXPECT_TRUE(mask.contains(QPoint(215, 100)));  // the card
    EXPECT_FALSE(mask.contains(QPoint(1, 1)));     // its rounded corner
    EXPECT_TRUE(mask.contains(QPoint(215, 225)));  // the disc below the card
    EXPECT_FALSE(mask.contains(QPoint(20, 225)));  // the band beside the disc
}

namespace {

// What the screen shows of the window over a white page: its grab, cut to its mask when it has one.
QImage onScreen(QWidget& window)
{
    // The format has no alpha, so every translucent pixel of the grab is blended with the white
    // page, as it would be on a screen.
    QImage screen(window.size(), QImage::Format_RGB32);
    screen.fill(Qt::white);
    QPainter painter(&screen);
    // An empty mask means that the window is not cut at all, so clipping to it would hide
    // everything. grab() paints without regard to the mask, so the cut is made here.
    if (!window.mask().isEmpty())
        painter.setClipRegion(window.mask());
    painter.drawPixmap(0, 0, window.grab());
    return screen;
}

struct Pixels {
    int text = 0; // the white title
    int disc = 0; // the purple disc around it
};

// Counts by the lowest channel: white has all three high, while a strong purple has little green.
// With 235 and 150 as limits, the blended pixels at the edges of letters count as neither. The
// white page counts as text as well, so the number for the disc has to be checked along with it.
Pixels countPixels(const QImage& image, const QRect& area)
{
    Pixels pixels;
    // bottom() and right() are the last pixels inside the rectangle, hence <= in both loops.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            const int lowest = std::min({colour.red(), colour.green(), colour.blue()});
            pixels.text += lowest >= 235 ? 1 : 0;
            pixels.disc += lowest <= 150 ? 1 : 0;
        }
    }
    return pixels;
}

} // namespace

TEST(CandidateWindowShape, TheFillButtonsTitleReadsOnItsDiscWithAndWithoutACompositor)
{
    struct Case {
        int line;
        bool compositor;
        bool loading;
        QString title;
    };
    // Loading turns the title into "Cancel", which is wider than "Fill", so both are tried on the
    // disc with and without a mask.
    const Case cases[] = {
        {__LINE__, false, false, "Fill"},
        {__LINE__, false, true, "Cancel"},
        {__LINE__, true, false, "Fill"},
        {__LINE__, true, true, "Cancel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        testsupport::FakeEnvironment environment;
        environment.fakes.desktop->compositor = c.compositor;
        PermissionManager permissions;
        PasteManager pasteManager{permissions};
        SmartFillExecutor executor{pasteManager, permissions};
        GoogleSheetsContextStore contexts{permissions};
        CandidateWindow window{executor, contexts};
        const CandidateWindowProbe probe(window);
        CandidatePopupState preview;
        preview.isOpen = true;
        preview.mode = PopupMode::smartFillPreview;
        preview.smartFillMode = SmartFillMode::row;
        preview.previewItems = {PreviewItem{QUuid::createUuid(), "Name", "Ann", true, {}, {}, {}}};
        preview.isPreviewLoading = c.loading;
        window.update(preview);
        // The area measured below is derived from the button's text, so a wrong title would make
        // the pixel counts meaningless.
        ASSERT_EQ(probe.title(CandidateWindowProbe::Control::fill), c.title);

        // The title sits across the card's bottom edge: both halves show white letters on the disc.
        const QImage screen = onScreen(window);
        const QRect title = probe.fillTitleRect();
        // With one row the card covers y = 0 to 187 and the button is centred on that edge. The
        // upper half therefore ends at 187 and the lower one starts at 188, with no line of pixels
        // counted twice.
        const int cardBottom = probe.cardRect().bottom();
        const QRect overCard(title.topLeft(), QPoint(title.right(), cardBottom));
        const QRect belowCard(QPoint(title.left(), cardBottom + 1), title.bottomRight());
        for (const QRect& half : {overCard, belowCard}) {
            const Pixels pixels = countPixels(screen, half);
            const bool upper = half == overCard;
            EXPECT_GE(pixels.text, 5) << "letters in the " << (upper ? "upper" : "lower") << " half";
            // At least a third of each half must be disc, since the letters cover the rest only in
            // part. A disc cut off at the card's edge would leave the lower half white and fail
            // here, even though white counts as text.
            EXPECT_GE(pixels.disc, half.width() * half.height() / 3)
                << "the disc behind the " << (upper ? "upper" : "lower") << " half";
        }
    }
}

// The queue's icon is the program's mark, drawn: few fonts have the "⧉" it stands for.
TEST_F(CandidateWindowTest, TheQueuesModeIconIsTheMarkDrawnAndTheSnippetsIconIsText)
{
    openQueue(numbered(2));
    // A QLabel holds either text or a picture, and setting one clears the other, so the empty text
    // here and the null picture below show which kind is in use.
    EXPECT_TRUE(probe.modeIcon().isEmpty());
    // Comparing two QImages also compares their formats, so the label's picture is converted to
    // the one the mark is expected in.
    const QImage shown = probe.modeIconImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(shown, ProgramMark::image(18, ProgramMark::Look::outline));

    // Switching modes on the same window shows that the picture does not stay behind when the icon
    // becomes text.
    host.controller().open(PopupMode::snippet, CandidateRows::queueRows(numbered(2)));
    EXPECT_EQ(probe.modeIcon(), "✦");
    EXPECT_TRUE(probe.modeIconImage().isNull());
}
