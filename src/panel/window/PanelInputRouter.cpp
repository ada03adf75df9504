/*
 * Intercepts key presses on the watched window, gathers the panel's current situation, asks
 * PanelKeyRouter for a command and carries it out through the actions, the fill or the host.
 * Returning true from the filter keeps a taken key from the widgets; false lets it travel on.
 * routeKey checks for a host first, and keyContext and perform rely on that check. Nothing is
 * cached between keys: host, window state and selection are read again for each one.
 */
#include "panel/window/PanelInputRouter.h"

#include "panel/session/CandidateSessionController.h"
#include "panel/session/PreviewFill.h"
#include "panel/window/PanelActions.h"
#include "platform/runtime/Log.h"
#include "platform/KeyMap.h"
#include "platform/keys/QtKeyEvents.h"

#include <QKeyEvent>
#include <QWindow>

using platform::Log;

namespace {

// The digit 1 to 9 of a key by its position: what the keyboard's number-row key carries in the layout
// in use; for a key event with no hardware key code, the digit key of the main block it names.
std::optional<int> digitOf(const QKeyEvent& event, const platform::InputEvent& input)
{
    // With a hardware code the key map's answer is final, even when it is none; the key's name is
    // not tried as a second chance.
    if (event.nativeScanCode() != 0)
        return platform::keyMap().digit(event.nativeScanCode());
    // Qt's digit constants are consecutive, so Key_3 minus Key_0 is 3. Keypad digits are left out
    // here.
    if (input.key >= Qt::Key_1 && input.key <= Qt::Key_9 && !input.modifiers.testFlag(Qt::KeypadModifier))
        return input.key - Qt::Key_0;
    return std::nullopt;
}

} // namespace

PanelInputRouter::PanelInputRouter(std::function<CandidatePanelHost*()> host, std::function<WindowState()> window,
                                   PanelActions& actions, PreviewFill& fill)
    : host_(std::move(host))
    , window_(std::move(window))
    , actions_(actions)
    , fill_(fill)
{
}

void PanelInputRouter::watch(QWindow* window)
{
    // Watching again adds nothing: Qt keeps one entry per filter.
    if (window)
        window->installEventFilter(this);
}

bool PanelInputRouter::eventFilter(QObject*, QEvent* event)
{
    // The type is tested first, which makes the cast valid; key releases and other events pass
    // through untouched.
    return event->type() == QEvent::KeyPress && routeKey(static_cast<QKeyEvent*>(event));
}

bool PanelInputRouter::routeKey(QKeyEvent* event)
{
    // The two methods called below dereference the host without a check of their own. A modifier
    // pressed alone is left to Qt.
    if (!host_() || platform::QtKeyEvents::isModifierKey(*event))
        return false;
    const platform::InputEvent input = platform::QtKeyEvents::inputEvent(*event);
    const PanelKeyRouter::Key key{input.key, input.modifiers, digitOf(*event, input)};
    const PanelKeyRouter::Route route = PanelKeyRouter::route(key, keyContext(input));
    if (route.command == PanelKeyRouter::Command::passOn)
        return false;
    perform(route, input);
    return true;
}

// Needs a host. The selection is reduced to whether it is a smart source, so the router can decide
// without seeing the item.
PanelKeyRouter::Context PanelInputRouter::keyContext(const platform::InputEvent& input) const
{
    CandidatePanelHost* host = host_();
    const WindowState window = window_();
    PanelKeyRouter::Context context;
    context.mode = host->controller().state().mode;
    context.isComposing = window.isComposing;
    context.searchIsEmpty = window.searchIsEmpty;
    context.isEditingPreviewRow = window.isEditingPreviewRow;
    const std::optional<CandidateItem> selected = actions_.selectedItem();
    // An empty selection gives false, which is what keeps the router from choosing a preview
    // command with no source behind it.
    context.selectedIsSmartSource = selected && std::holds_alternative<SmartSource>(selected->content);
    context.canFillNext = window.canFillNext;
    context.matchesPasteAllVertical = host->matchesPasteAll(CandidatePanelHost::PasteAll::vertical, input);
    context.matchesPasteAllInline = host->matchesPasteAll(CandidatePanelHost::PasteAll::inlined, input);
    return context;
}

void PanelInputRouter::perform(const PanelKeyRouter::Route& route, const platform::InputEvent& input)
{
    using Command = PanelKeyRouter::Command;
    CandidatePanelHost& host = *host_();
    CandidateSessionController& controller = host.controller();
    const std::optional<CandidateItem> selected = actions_.selectedItem();
    // Null unless the selection is a smart source. The three preview commands dereference it
    // unchecked, which relies on the router giving them only when selectedIsSmartSource was true.
    // The local copy `selected` keeps it valid during the call.
    const SmartSource* source = selected ? std::get_if<SmartSource>(&selected->content) : nullptr;
    switch (route.command) {
    case Command::passOn:
    // Does nothing here, yet routeKey still returns true for it, so the key goes no further.
    case Command::consume:
        break;
    case Command::switchMode:
        controller.switchMode();
        break;
    case Command::moveDown:
    case Command::moveUp:
        // The argument is true for up and false for down.
        controller.moveSelection(route.command == Command::moveUp);
        break;
    case Command::deleteSelected:
        actions_.handleDeleteSelectedItem();
        break;
    case Command::escape:
        actions_.handleEscape();
        break;
    case Command::selectDigit:
        host.selectCandidateWithHighlight(route.digitIndex);
        break;
    case Command::previewCell:
        Log::line(QStringLiteral("Smart Fill requested: cell, source=") + source->title + QStringLiteral(" (")
                  + source->id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(")"));
        actions_.requestPreview(SmartFillMode::cell, *source);
        break;
    case Command::previewRow:
        actions_.requestPreview(SmartFillMode::row, *source);
        break;
    case Command::previewColumn:
        actions_.requestPreview(SmartFillMode::column, *source);
        break;
    case Command::fill:
    case Command::fillNext:
        // The first argument tells the two commands apart: true for fillNext, false for fill.
        fill_.executeFill(route.command == Command::fillNext, false);
        break;
    case Command::confirm:
        host.confirmAndInsert();
        break;
    case Command::saveAsSnippet:
        if (!actions_.saveSelectedQueueItemAsSnippet()) {
            // Without a queue entry to save, the key gets a second chance as a paste-all shortcut.
            // panelAction cannot return saveAsSnippet, so the nested perform never recurses
            // further.
            const PanelKeyRouter::Route next = PanelKeyRouter::panelAction(keyContext(input));
            if (next.command != Command::passOn)
                perform(next, input);
        }
        break;
    case Command::pasteAllVertical:
        host.runPasteAll(CandidatePanelHost::PasteAll::vertical);
        break;
    case Command::pasteAllInline:
        host.runPasteAll(CandidatePanelHost::PasteAll::inlined);
        break;
    }
}
