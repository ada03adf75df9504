#include "panel/window/PanelKeyRouter.h"

#include "platform/keys/KeyCodes.h"

#include <gtest/gtest.h>

using PanelKeyRouter::Command;
using PanelKeyRouter::Context;
using PanelKeyRouter::Key;
using PanelKeyRouter::Route;

namespace {

namespace Code = platform::KeyCode;
constexpr quint32 cmd = platform::ModifierFlag::ctrl;
constexpr quint32 alt = platform::ModifierFlag::alt;
constexpr quint32 shift = platform::ModifierFlag::shift;
constexpr quint32 super = platform::ModifierFlag::super;
constexpr quint16 enter = 76;
constexpr quint16 forwardDelete = 117;
constexpr quint16 five = 23;

Key key(quint16 code, quint32 modifiers = 0, std::optional<int> digit = std::nullopt)
{
    return Key{code, modifiers, digit};
}

Context queueMode()
{
    return Context{};
}

Context sourceSelected()
{
    Context context;
    context.mode = PopupMode::smartSource;
    context.selectedIsSmartSource = true;
    return context;
}

Context preview(bool canFillNext = false)
{
    Context context;
    context.mode = PopupMode::smartFillPreview;
    context.canFillNext = canFillNext;
    return context;
}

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
    const Context editing = with(preview(true), [](Context& c) { c.isEditingPreviewRow = true; });
    const Context composing = with(typed, [](Context& c) { c.isComposing = true; });
    const Context sourceWithVertical = with(sourceSelected(), [](Context& c) { c.matchesPasteAllVertical = true; });

    struct Case {
        int line;
        Key key;
        Context context;
        Route expected;
    };
    const Case cases[] = {
        {__LINE__, key(Code::tab), queueMode(), {Command::switchMode}},
        {__LINE__, key(Code::tab, shift), queueMode(), {Command::switchMode}}, // Shift only acts as plain
        {__LINE__, key(Code::tab, cmd), queueMode(), {Command::passOn}},
        {__LINE__, key(Code::space), queueMode(), {Command::moveDown}},
        {__LINE__, key(Code::space), typed, {Command::passOn}}, // typed into the search
        {__LINE__, key(Code::downArrow), queueMode(), {Command::moveDown}},
        {__LINE__, key(Code::upArrow, shift), queueMode(), {Command::moveUp}},
        {__LINE__, key(Code::deleteKey), queueMode(), {Command::deleteSelected}},
        {__LINE__, key(forwardDelete), queueMode(), {Command::deleteSelected}},
        {__LINE__, key(Code::deleteKey), typed, {Command::passOn}}, // edits the search text
        {__LINE__, key(Code::escape), preview(), {Command::escape}},
        {__LINE__, key(19, 0, 2), queueMode(), {Command::selectDigit, 1}},
        {__LINE__, key(0xFFFF, shift, 2), queueMode(), {Command::selectDigit, 1}}, // Shift+2, any layout
        {__LINE__, key(five, 0, 5), sourceSelected(), {Command::selectDigit, 4}},
        {__LINE__, key(19, alt, 2), queueMode(), {Command::passOn}},
        {__LINE__, key(Code::returnKey), queueMode(), {Command::confirm}},
        {__LINE__, key(enter, shift), queueMode(), {Command::confirm}},
        {__LINE__, key(Code::returnKey, alt), sourceSelected(), {Command::previewCell}},
        {__LINE__, key(Code::returnKey), with(sourceSelected(), [](Context& c) { c.selectedIsSmartSource = false; }),
         {Command::confirm}}, // Smart Source mode with an empty list
        {__LINE__, key(Code::returnKey), preview(), {Command::fill}},
        {__LINE__, key(Code::returnKey, cmd), preview(true), {Command::fillNext}},
        {__LINE__, key(enter, cmd), preview(false), {Command::consume}}, // a cell preview: nothing
        {__LINE__, key(Code::returnKey, cmd), queueMode(), {Command::passOn}},
        {__LINE__, key(Code::returnKey, cmd | shift), preview(true), {Command::passOn}},
        {__LINE__, key(Code::s, cmd), queueMode(), {Command::saveAsSnippet}},
        {__LINE__, key(Code::s), queueMode(), {Command::passOn}}, // typed
        {__LINE__, key(Code::rightArrow, cmd), sourceSelected(), {Command::previewRow}},
        {__LINE__, key(Code::downArrow, cmd), sourceSelected(), {Command::previewColumn}},
        {__LINE__, key(Code::downArrow, cmd), sourceWithVertical, {Command::previewColumn}},
        {__LINE__, key(Code::downArrow, cmd), vertical, {Command::pasteAllVertical}},
        {__LINE__, key(Code::rightArrow, cmd), inlineKeys, {Command::pasteAllInline}},
        {__LINE__, key(Code::downArrow, alt), vertical, {Command::pasteAllVertical}}, // a user's own Alt+↓
        {__LINE__, key(Code::rightArrow, cmd), queueMode(), {Command::passOn}},   // not operational
        {__LINE__, key(Code::returnKey), editing, {Command::passOn}},
        {__LINE__, key(Code::escape), editing, {Command::passOn}},
        {__LINE__, key(Code::returnKey), composing, {Command::passOn}},
        {__LINE__, key(Code::downArrow), composing, {Command::passOn}},
        {__LINE__, key(Code::tab, super), queueMode(), {Command::passOn}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Route route = PanelKeyRouter::route(c.key, c.context);
        EXPECT_EQ(route.command, c.expected.command);
        EXPECT_EQ(route.digitIndex, c.expected.digitIndex);
    }
}

TEST(PanelKeyRouter, AFailedSaveFallsThroughToThePasteAllShortcuts)
{
    const Context context = with(queueMode(), [](Context& c) { c.matchesPasteAllInline = true; });
    EXPECT_EQ(PanelKeyRouter::panelAction(context).command, Command::pasteAllInline);
    EXPECT_EQ(PanelKeyRouter::panelAction(queueMode()).command, Command::passOn);
}
