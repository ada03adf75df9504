#pragma once

#include "platform/RunningApp.h"
#include "platform/apps/ApplicationKind.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace platform {

// Whether what has the keyboard focus in an application is a terminal, and whether that terminal has
// clipboard keys (xterm and rxvt have none).
enum class TerminalKind { none, withClipboardKeys, withoutClipboardKeys };

// What the desktop tells about an application that bears on it being a terminal. The costlier clues are
// functions, asked for only when the cheaper ones leave the question open.
struct TerminalClues {
    // The window class (WM_CLASS class name) of the application's window.
    QString wmClass;
    // The role of what last took the keyboard focus in its process, as the accessibility bus heard it.
    std::optional<QString> focusedRole;
    // What the desktop's application entries declare the application with a window class to be.
    std::function<ApplicationKind(const QString& wmClass)> declaredKind;
    // The window classes of every window of its process.
    std::function<QStringList()> windowClasses;
    // Whether its process holds the master side of a pseudo-terminal.
    std::function<bool()> holdsPseudoTerminal;
};

// The one rule that tells a terminal from every other application, the first clue that knows deciding:
// 1. the role of what has the focus: a terminal pane in an editor is a terminal, the editor's document
//    is not, and neither is a dialog of a terminal emulator;
// 2. a window class of a terminal emulator the rule knows;
// 3. what the desktop's application entries declare the application to be;
// 4. a process that holds a pseudo-terminal's master side, when no window of that process belongs to an
//    application declared as another kind: the editors and IDEs that run a shell or a subprocess on a
//    pseudo-terminal inside their own process are left alone.
class TerminalRule {
public:
    static TerminalKind kindOf(const TerminalClues& clues);
    // The clues the installed platform gives about the application.
    static TerminalKind kindOf(const RunningApp& app);
};

} // namespace platform
