#pragma once

#include "panel/session/PopupMode.h"

#include <Qt>
#include <optional>

// What a key pressed in the paste panel does. The window describes the key and the panel's situation;
// the router answers with one command, and the window carries it out.
namespace PanelKeyRouter {

// One key-down: the key and its modifiers as platform::QtKeyEvents reads them, and the digit 1 to 9 the
// key carries by its position (the same key gives 2 with or without Shift, on every layout).
struct Key {
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers;
    std::optional<int> digit;

    bool operator==(const Key&) const = default;
};

// The panel's situation at the moment of the key.
struct Context {
    PopupMode mode = PopupMode::queue;
    bool isEditingPreviewRow = false;
    // An input method is composing text in the search field.
    bool isComposing = false;
    bool searchIsEmpty = true;
    bool selectedIsSmartSource = false;
    // The Fill & Next button is shown and enabled.
    bool canFillNext = false;
    // The key is the current shortcut of the panel's paste-all actions (and the program is operational).
    bool matchesPasteAllVertical = false;
    bool matchesPasteAllInline = false;

    bool operator==(const Context&) const = default;
};

enum class Command {
    passOn,       // not taken: the search field or the default handling gets the key
    consume,      // taken, nothing to do
    switchMode,
    moveDown,
    moveUp,
    deleteSelected,
    escape,
    selectDigit,  // the row given by digitIndex
    previewCell,
    previewRow,
    previewColumn,
    fill,
    fillNext,
    confirm,
    saveAsSnippet, // taken only when saving succeeds; otherwise the window asks panelAction()
    pasteAllVertical,
    pasteAllInline,
};

struct Route {
    Command command = Command::passOn;
    // For selectDigit: the index in the whole list (0 for the key 1).
    int digitIndex = 0;

    bool operator==(const Route&) const = default;
};

Route route(const Key& key, const Context& context);
// The last step: the key as one of the two panel-only paste-all shortcuts, else passed on.
Route panelAction(const Context& context);

} // namespace PanelKeyRouter
