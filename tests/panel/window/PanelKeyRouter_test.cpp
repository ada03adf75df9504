/*
 * Feeds key presses, each paired with a state of the panel, to PanelKeyRouter::route and compares
 * the returned command and digit index with a table. Small builders produce the starting contexts,
 * and with() derives variants from them by changing single fields. No window or event loop takes
 * part: the router is called as a plain function of key and context, so each row stands alone. A
 * second test calls panelAction, which takes the context without a key.
 */
#include "panel/window/PanelKeyRouter.h"

#include <gtest/gtest.h>

using PanelKeyRouter::Command;
using PanelKeyRouter::Context;
using PanelKeyRouter::Key;
using PanelKeyRouter::Route;

namespace {

// On Linux, Qt reports the Ctrl key as ControlModifier and the Super key as MetaModifier, so cmd
// in the table below means Ctrl.
constexpr Qt::KeyboardModifiers cmd = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers alt = Qt::AltModifier;
constexpr Qt::KeyboardModifiers shift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers super = Qt::MetaModifier;

// The digit travels beside the Qt key because the layout can turn a number key into another
// symbol: Shift+2 arrives as Key_At but still carries digit 2.
Key key(Qt::Key qtKey, Qt::KeyboardModifiers modifiers = {}, std::optional<int> digit = std::nullopt)
{
    return Key{qtKey, modifiers, digit};
}

// The defaults of Context stand for queue mode with an empty search and no matching shortcut; the
// Space and Backspace rows depend on the search being empty.
Context queueMode()
{
    return Context{};
}

// The mode and the selected entry are separate facts: the row with an empty Smart Source list
// keeps this mode and clears only selectedIsSmartSource.
Context sourceSelected()
{
    Context context;
    context.mode = PopupMode::smartSource;
    context.selectedIsSmartSource = true;
    return context;
}

// canFillNext decides what Ctrl+Return does in a preview: fillNext when it is true, otherwise
// consume, which is a different answer from passing the key on.
Context preview(bool canFillNext = false)
{
    Context context;
    context.mode = PopupMode::smartFillPreview;
    context.canFillNext = canFillNext;
    return context;
}

// Takes the context by value, so the change lands on a copy and the starting context can be
// reused.
Context with(Context context, auto change)
{
    change(context);
    return context;
}

} // namespace

TEST(PanelKeyRouter, EveryKeyOfThePanel)
{
    const Context typed = with(queueMode(), [](Context& c) { c.searchIsEmpty = false; });
    const Context vertical = with(queueMode(), [](Context& c) { c.matchesPasteAllVertical = true; });
    const Context inlineKeys = with(queueMode(), [](Context& c) { c.matchesPasteAllInline = true; });
    // Return and Escape would be fill and escape in this preview; while a row is being edited both
    // must reach the editor instead.
    const Context editing = with(preview(true), [](Context& c) { c.isEditingPreviewRow = true; });
    const Context composing = with(typed, [](Context& c) { c.isComposing = true; });
    // Ctrl+Down has two claims here, the column preview and the vertical paste-all; the table
    // expects the preview to win.
    const Context sourceWithVertical = with(sourceSelected(), [](Context& c) { c.matchesPasteAllVertical = true; });

    struct Case {
        int line;
        Key key;
        Context context;
        Route expected;
    };
    const Case cases[] = {
        {__LINE__, key(Qt::Key_Tab), queueMode(), {Command::switchMode}},
        {__LINE__, key(Qt::Key_Tab, shift), queueMode(), {Command::switchMode}}, // Shift only acts as plain
        {__LINE__, key(Qt::Key_Tab, cmd), queueMode(), {Command::passOn}},
        {__LINE__, key(Qt::Key_Space), queueMode(), {Command::moveDown}},
        {__LINE__, key(Qt::Key_Space), typed, {Command::passOn}}, // typed into the search
        {__LINE__, key(Qt::Key_Down), queueMode(), {Command::moveDown}},
        {__LINE__, key(Qt::Key_Up, shift), queueMode(), {Command::moveUp}},
        {__LINE__, key(Qt::Key_Backspace), queueMode(), {Command::deleteSelected}},
        {__LINE__, key(Qt::Key_Delete), queueMode(), {Command::deleteSelected}},
        {__LINE__, key(Qt::Key_Backspace), typed, {Command::passOn}}, // edits the search text
        {__LINE__, key(Qt::Key_Escape), preview(), {Command::escape}},
        {__LINE__, key(Qt::Key_2, {}, 2), queueMode(), {Command::selectDigit, 1}},
        {__LINE__, key(Qt::Key_At, shift, 2), queueMode(), {Command::selectDigit, 1}}, // Shift+2, any layout
        {__LINE__, key(Qt::Key_5, {}, 5), sourceSelected(), {Command::selectDigit, 4}},
        {__LINE__, key(Qt::Key_2, alt, 2), queueMode(), {Command::passOn}},
        {__LINE__, key(Qt::Key_Return), queueMode(), {Command::confirm}},
        {__LINE__, key(Qt::Key_Enter, shift), queueMode(), {Command::confirm}},
        {__LINE__, key(Qt::Key_Return, alt), sourceSelected(), {Command::previewCell}},
        {__LINE__, key(Qt::Key_Return), with(sourceSelected(), [](Context& c) { c.selectedIsSmartSource = false; }),
         {Command::confirm}}, // Smart Source mode with an empty list
        {__LINE__, key(Qt::Key_Return), preview(), {Command::fill}},
        {__LINE__, key(Qt::Key_Return, cmd), preview(true), {Command::fillNext}},
        {__LINE__, key(Qt::Key_Enter, cmd), preview(false), {Command::consume}}, // a cell preview: nothing
        {__LINE__, key(Qt::Key_Return, cmd), queueMode(), {Command::passOn}},
        {__LINE__, key(Qt::Key_Return, cmd | shift), preview(true), {Command::passOn}},
        {__LINE__, key(Qt::Key_S, cmd), queueMode(), {Command::saveAsSnippet}},
        {__LINE__, key(Qt::Key_S), queueMode(), {Command::passOn}}, // typed
        {__LINE__, key(Qt::Key_Right, cmd), sourceSelected(), {Command::previewRow}},
        {__LINE__, key(Qt::Key_Down, cmd), sourceSelected(), {Command::previewColumn}},
        {__LINE__, key(Qt::Key_Down, cmd), sourceWithVertical, {Command::previewColumn}},
        {__LINE__, key(Qt::Key_Down, cmd), vertical, {Command::pasteAllVertical}},
        {__LINE__, key(Qt::Key_Right, cmd), inlineKeys, {Command::pasteAllInline}},
        {__LINE__, key(Qt::Key_Down, alt), vertical, {Command::pasteAllVertical}}, // a user's own Alt+↓
        {__LINE__, key(Qt::Key_Right, cmd), queueMode(), {Command::passOn}},   // not operational
        {__LINE__, key(Qt::Key_Return), editing, {Command::passOn}},
        {__LINE__, key(Qt::Key_Escape), editing, {Command::passOn}},
        {__LINE__, key(Qt::Key_Return), composing, {Command::passOn}},
        {__LINE__, key(Qt::Key_Down), composing, {Command::passOn}},
        {__LINE__, key(Qt::Key_Tab, super), queueMode(), {Command::passOn}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Route route = PanelKeyRouter::route(c.key, c.context);
        EXPECT_EQ(route.command, c.expected.command);
        // Rows that give only a command compare with Route's default digitIndex, so a stray index
        // on another command fails too. Digit indexes count from zero: digit 5 gives 4.
        EXPECT_EQ(route.digitIndex, c.expected.digitIndex);
    }
}

// The shortcut match is already recorded in the context, so a set inline flag yields
// pasteAllInline and a context without a match yields passOn.
TEST(PanelKeyRouter, AFailedSaveFallsThroughToThePasteAllShortcuts)
{
    const Context context = with(queueMode(), [](Context& c) { c.matchesPasteAllInline = true; });
    EXPECT_EQ(PanelKeyRouter::panelAction(context).command, Command::pasteAllInline);
    EXPECT_EQ(PanelKeyRouter::panelAction(queueMode()).command, Command::passOn);
}
