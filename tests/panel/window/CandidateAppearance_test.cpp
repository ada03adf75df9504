/*
 * Checks the function that turns a popup state and a set of outside inputs into a plain
 * description of the window: sizes, texts, visibility and enabled flags. Small builders make list
 * and preview states, and each test adjusts a copy before passing it to Look::make. The larger
 * tests are tables whose cases carry their source line, which SCOPED_TRACE prints when a check
 * fails. No window is created, so the results depend on the two arguments given.
 */
#include "panel/window/CandidateAppearance.h"

#include "panel/PanelFixtures.h"
#include "support/QtTestPrinters.h"

#include <gtest/gtest.h>

using Look = CandidateAppearance;

namespace {

// Leaves the mode at its default, which the tests below treat as the queue. Tests for other list
// modes take this state and overwrite the mode.
CandidatePopupState queueState(int count, bool expanded = false)
{
    CandidatePopupState state;
    state.isOpen = true;
    state.isCandidateListExpanded = expanded;
    for (int i = 0; i < count; ++i)
        state.items.append(CandidateItem::queue(QStringLiteral("entry %1").arg(i), i));
    return state;
}

// Row ids are fresh on each call, so two states built with the same arguments do not share ids.
CandidatePopupState previewState(int rows, std::optional<SmartFillMode> mode = SmartFillMode::row)
{
    CandidatePopupState state;
    state.isOpen = true;
    state.mode = PopupMode::smartFillPreview;
    state.smartFillMode = mode;
    for (int i = 0; i < rows; ++i)
        state.previewItems.append(PreviewItem{QUuid::createUuid(), QStringLiteral("Field %1").arg(i), "", true, {}, {}, {}});
    return state;
}

// The baseline has a filled queue, a host and nothing running. These values are independent of the
// state passed beside them: queueIsEmpty stays false even with queueState(0), unless a test
// changes it.
Look::Inputs inputs()
{
    Look::Inputs made;
    made.queueIsEmpty = false;
    made.pasteAllVerticalKeys = "Ctrl+↓";
    made.pasteAllInlineKeys = "Ctrl+→";
    made.hasHost = true;
    return made;
}

} // namespace

TEST(CandidateAppearance, CardSizesOfTheListAndThePreview)
{
    struct Case {
        int line;
        CandidatePopupState state;
        QSize card;
        int bottomOutset;
    };
    // List heights follow 59 + 32 per row, counting at least one row and at most four collapsed or
    // nine expanded: five expanded rows give 59 + 160 = 219. Preview heights follow 152 + 32 per
    // row up to nine rows, but not below 188: three rows give 248, while one would give 184 and is
    // raised.
    const Case cases[] = {
        {__LINE__, queueState(0), {230, 91}, 0},
        {__LINE__, queueState(1), {230, 91}, 0},
        {__LINE__, queueState(4), {230, 187}, 0},
        {__LINE__, queueState(5), {230, 187}, 0},      // four rows shown while collapsed
        {__LINE__, queueState(5, true), {230, 219}, 0},
        {__LINE__, queueState(9, true), {230, 347}, 0},
        {__LINE__, queueState(14, true), {230, 347}, 0},
        {__LINE__, queueState(14), {230, 187}, 0},
        {__LINE__, previewState(0), {430, 188}, 60},
        {__LINE__, previewState(1), {430, 188}, 60},   // not 184
        {__LINE__, previewState(3), {430, 248}, 60},
        {__LINE__, previewState(9), {430, 440}, 60},
        {__LINE__, previewState(12), {430, 440}, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Look look = Look::make(c.state, inputs());
        EXPECT_EQ(look.cardSize, c.card);
        EXPECT_EQ(look.bottomOutset, c.bottomOutset);
    }
    // 296 is nine rows of 32 plus 8.
    EXPECT_EQ(Look::make(previewState(12), inputs()).previewViewportHeight, 296);
    EXPECT_TRUE(Look::make(previewState(12), inputs()).previewScrollerVisible);
    // Nine rows just fit the viewport, so the scroller starts with the tenth.
    EXPECT_FALSE(Look::make(previewState(9), inputs()).previewScrollerVisible);
}

TEST(CandidateAppearance, EachModeHasItsLook)
{
    CandidatePopupState snippets = queueState(0);
    snippets.mode = PopupMode::snippet;
    CandidatePopupState sources = queueState(0);
    sources.mode = PopupMode::smartSource;

    struct Case {
        int line;
        CandidatePopupState state;
        PanelStyle style;
        QString icon;
        bool iconShown, smartIconShown, searchShown;
        QString placeholder;
        bool pillShown;
        QColor pillHover;
        bool pasteAllShown, autoFillShown, footerShown;
    };
    // Some cells describe parts that are hidden in that mode but still get a value. Smart Source
    // keeps the queue's text icon while the smart icon is shown in its place, and the preview
    // keeps a search placeholder and a pill colour although neither is visible.
    const Case cases[] = {
        {__LINE__, queueState(2), PanelStyle::queue, "⧉", true, false, true, "Snippet trigger...", true,
         PanelPalette::queueAccent(), true, false, true},
        {__LINE__, snippets, PanelStyle::queue, "✦", true, false, true, "Search...", true, PanelPalette::queueAccent(),
         false, false, true},
        {__LINE__, sources, PanelStyle::smart, "⧉", false, true, false, "Search...", true, PanelPalette::smartAccent(),
         false, true, true},
        {__LINE__, previewState(2), PanelStyle::smart, "▤", true, false, false, "Search...", false,
         PanelPalette::queueAccent(), false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Look look = Look::make(c.state, inputs());
        EXPECT_EQ(look.cardStyle, c.style);
        EXPECT_EQ(look.modeIcon, c.icon);
        EXPECT_EQ(look.modeIconVisible, c.iconShown);
        EXPECT_EQ(look.smartIconVisible, c.smartIconShown);
        EXPECT_EQ(look.searchVisible, c.searchShown);
        EXPECT_EQ(look.searchPlaceholder, c.placeholder);
        EXPECT_EQ(look.modeLabelVisible, c.pillShown);
        EXPECT_EQ(look.modeLabelText, "switch");
        EXPECT_EQ(look.modeLabelHoverColor, c.pillHover);
        EXPECT_EQ(look.pasteAllVisible, c.pasteAllShown);
        EXPECT_EQ(look.autoFillVisible, c.autoFillShown);
        EXPECT_EQ(look.footerVisible, c.footerShown);
        // The separator has no column of its own because it must appear and vanish together with
        // the footer.
        EXPECT_EQ(look.separatorVisible, c.footerShown);
        EXPECT_EQ(look.footerText, "Quit Vendrigal");
    }
}

TEST(CandidateAppearance, TheEmptyListSaysWhatToDo)
{
    struct Case {
        int line;
        PopupMode mode;
        QString query;
        QString text;
        bool centred;
    };
    // In the queue a query changes both the text and the alignment, since searching there looks
    // for snippets. Smart Source offers no search, so a query left in the state must not change
    // its hint.
    const Case cases[] = {
        {__LINE__, PopupMode::queue, "", "Alt+C to copy", true},
        {__LINE__, PopupMode::queue, "zz", "No snippets", false},
        {__LINE__, PopupMode::smartSource, "", "Alt+Shift+C to add sources", true},
        {__LINE__, PopupMode::smartSource, "zz", "Alt+Shift+C to add sources", true},
        {__LINE__, PopupMode::snippet, "zz", "No matches", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CandidatePopupState state = queueState(0);
        state.mode = c.mode;
        state.query = c.query;
        const Look look = Look::make(state, inputs());
        EXPECT_TRUE(look.noMatchesVisible);
        EXPECT_EQ(look.noMatchesText, c.text);
        EXPECT_EQ(look.noMatchesCentred, c.centred);
    }
    EXPECT_FALSE(Look::make(queueState(1), inputs()).noMatchesVisible);
    // An empty preview has its own message, not one of the list hints, and it is not centred.
    const Look emptyPreview = Look::make(previewState(0), inputs());
    EXPECT_TRUE(emptyPreview.noMatchesVisible);
    EXPECT_EQ(emptyPreview.noMatchesText, "No Preview Items");
    EXPECT_FALSE(emptyPreview.noMatchesCentred);
    EXPECT_FALSE(Look::make(previewState(2), inputs()).noMatchesVisible);
}

// Twelve items with the window starting at 9 leave three for the slots: items 9, 10 and 11 go to
// slots 0, 1 and 2. The selected index counts in the whole list, so 10 marks slot 1. The number
// shown is the item's position counted from one, which makes slot 0 read "10".
TEST(CandidateAppearance, RowsShowTheVisibleWindowOfTheList)
{
    CandidatePopupState state = queueState(12, true);
    state.visibleStartIndex = 9;
    state.selectedIndex = 10;
    // Replaces the last item instead of appending, so the count stays twelve and slot 3 stays
    // empty.
    state.items[11] = CandidateItem::smartSource(
        panelfixtures::source("Source", "raw", "line one\nline two\rand a preview longer than thirty"));
    const Look look = Look::make(state, inputs());

    EXPECT_EQ(look.rows[0].indexText, "10");
    EXPECT_EQ(look.rows[0].text, "entry 9");
    EXPECT_FALSE(look.rows[0].isSelected);
    EXPECT_TRUE(look.rows[1].isSelected);
    EXPECT_EQ(look.rows[2].kind, Look::RowKind::smartSource);
    // Both line breaks become spaces, then the text is cut after 30 characters and the ellipsis is
    // added as the 31st.
    EXPECT_EQ(look.rows[2].preview, QString("line one line two and a previe…"));
    EXPECT_FALSE(look.rows[0].preview);
    for (int slot = 3; slot < Look::slotCount; ++slot)
        EXPECT_FALSE(look.rows[std::size_t(slot)].isVisible) << slot;

    // Collapsed, only four slots show however many items there are.
    const Look collapsed = Look::make(queueState(7), inputs());
    // Slots count from zero, so slot 3 is the fourth and last one of the collapsed list.
    EXPECT_TRUE(collapsed.rows[3].isVisible);
    EXPECT_FALSE(collapsed.rows[4].isVisible);
}

TEST(CandidateAppearance, PasteAllButtonsFollowTheQueueAndTheUsersShortcuts)
{
    Look::Inputs custom = inputs();
    custom.pasteAllInlineKeys = "Alt+→";
    const Look look = Look::make(queueState(2), custom);
    EXPECT_TRUE(look.pasteAllEnabled);
    // The tooltip starts with the key text from the inputs, so a shortcut changed by the user
    // shows up without touching the rest of the wording.
    EXPECT_EQ(look.pasteAllVerticalToolTip, "Ctrl+↓ Paste vertical / Fill Column");
    EXPECT_EQ(look.pasteAllInlineToolTip, "Alt+→ Paste inline / Fill Row");
    // Set by hand next to the empty list, because the inputs do not follow the state.
    custom.queueIsEmpty = true;
    EXPECT_FALSE(Look::make(queueState(0), custom).pasteAllEnabled);
}

TEST(CandidateAppearance, PreviewButtonsFollowLoadingFillingAndTheContinuation)
{
    struct Case {
        int line;
        CandidatePopupState state;
        Look::Inputs inputs;
        QString fill;
        bool fillEnabled;
        bool fillNextShown;
        QString fillNext;
        bool fillNextEnabled;
        bool formatEnabled;
        bool backEnabled;
        std::optional<double> progress;
    };
    // The variants below are copied from this one and differ from it by a single flag, so a
    // changed button in the table can be traced to that flag.
    Look::Inputs withNext = inputs();
    withNext.hasContinuationSource = true;
    Look::Inputs filling = withNext;
    filling.isFilling = true;
    Look::Inputs formatting = withNext;
    formatting.isApplyingFormat = true;
    Look::Inputs noHost = withNext;
    noHost.hasHost = false;
    CandidatePopupState loading = previewState(4, SmartFillMode::column);
    loading.isPreviewLoading = true;
    // One finished index out of four rows gives the expected progress of 0.25, which a double
    // holds exactly.
    loading.previewFinishedIndexes = {0};

    // Fill & Next needs a continuation source, a host, a mode other than cell, and no loading or
    // filling in progress. Without a source or host it stays visible but disabled, while in cell
    // mode it is hidden. Applying a format blocks just the format button. A preview that is not
    // loading counts as complete even with no finished indexes listed, hence 1.0, but without rows
    // there is no share to report.
    const Case cases[] = {
        {__LINE__, previewState(3), withNext, "Fill", true, true, "Fill & Next Row", true, true, true, 1.0},
        {__LINE__, previewState(3, SmartFillMode::cell), withNext, "Fill", true, false, "Fill & Next Row", false, true,
         true, 1.0},
        {__LINE__, loading, withNext, "Cancel", true, true, "Fill & Next Column", false, false, true, 0.25},
        {__LINE__, previewState(3), filling, "Fill", false, true, "Fill & Next Row", false, false, false, 1.0},
        {__LINE__, previewState(3), formatting, "Fill", true, true, "Fill & Next Row", true, false, true, 1.0},
        {__LINE__, previewState(3), inputs(), "Fill", true, true, "Fill & Next Row", false, true, true, 1.0},
        {__LINE__, previewState(3), noHost, "Fill", true, true, "Fill & Next Row", false, true, true, 1.0},
        {__LINE__, previewState(0), withNext, "Fill", true, true, "Fill & Next Row", true, true, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Look look = Look::make(c.state, c.inputs);
        EXPECT_EQ(look.fillTitle, c.fill);
        EXPECT_EQ(look.fillEnabled, c.fillEnabled);
        EXPECT_EQ(look.fillNextVisible, c.fillNextShown);
        EXPECT_EQ(look.fillNextTitle, c.fillNext);
        EXPECT_EQ(look.fillNextEnabled, c.fillNextEnabled);
        EXPECT_EQ(look.formatEnabled, c.formatEnabled);
        EXPECT_EQ(look.backTitle, "Close");
        EXPECT_EQ(look.backEnabled, c.backEnabled);
        EXPECT_EQ(look.fillProgress, c.progress);
    }
    // Outside the preview the progress is absent, not zero.
    EXPECT_FALSE(Look::make(queueState(2), inputs()).fillProgress);
}

TEST(CandidateAppearance, TheAutoFillButtonInSmartSourceMode)
{
    CandidatePopupState state = queueState(0);
    state.mode = PopupMode::smartSource;
    state.items = {CandidateItem::smartSource(panelfixtures::source("one"))};
    Look look = Look::make(state, inputs());
    EXPECT_TRUE(look.autoFillVisible);
    EXPECT_EQ(look.autoFillTitle, "Auto Fill");
    EXPECT_TRUE(look.autoFillEnabled);
    EXPECT_EQ(look.autoFillToolTip, "Repeat Smart Fill Row and Fill & Next Row");

    state.items.clear();
    EXPECT_FALSE(Look::make(state, inputs()).autoFillEnabled);
    // Runs with the source list still empty: a running Auto Fill must remain stoppable even after
    // its last source is gone.
    Look::Inputs running = inputs();
    running.isAutoFilling = true;
    look = Look::make(state, running);
    EXPECT_EQ(look.autoFillTitle, "Stop");
    EXPECT_TRUE(look.autoFillEnabled);
    EXPECT_EQ(look.autoFillToolTip, "Stop Auto Fill");
}
