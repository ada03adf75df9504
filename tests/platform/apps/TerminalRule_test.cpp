#include "platform/apps/TerminalRule.h"

#include <QHash>
#include <gtest/gtest.h>

namespace {

using platform::ApplicationKind;
using platform::TerminalKind;

// What the desktop of these cases declares: an editor, an IDE and two terminal emulators.
ApplicationKind declared(const QString& wmClass)
{
    static const QHash<QString, ApplicationKind> kinds = {
        {"geany", ApplicationKind::other},
        {"kate", ApplicationKind::other},
        {"jetbrains-idea", ApplicationKind::other},
        {"termit", ApplicationKind::terminalEmulator},
        {"xterm", ApplicationKind::terminalEmulator},
    };
    return kinds.value(wmClass.toLower(), ApplicationKind::unknown);
}

// Every clue, known or not, on both sides: the terminals found, the editors (with their own terminal
// panes, or a shell running inside their process) left alone.
TEST(TerminalRuleTest, TheFirstClueThatKnowsDecides)
{
    const std::optional<QString> unknown;
    const struct {
        const char* name;
        const char* wmClass;
        std::optional<QString> focusedRole;
        bool holdsPseudoTerminal;
        QStringList otherWindowClasses;
        TerminalKind expected;
    } cases[] = {
        // What has the focus, where the application tells the accessibility bus.
        {"an editor's document, a terminal tab beside it", "Geany", "text", true, {}, TerminalKind::none},
        {"an editor's terminal tab", "Geany", "terminal", true, {}, TerminalKind::withClipboardKeys},
        {"an unknown program's terminal widget", "Tool", "terminal", false, {}, TerminalKind::withClipboardKeys},
        {"a listed terminal's terminal", "Sakura", "terminal", true, {}, TerminalKind::withClipboardKeys},
        {"a listed terminal's dialog", "Sakura", "text", true, {}, TerminalKind::none},
        {"xterm's terminal, were it to tell", "XTerm", "terminal", true, {}, TerminalKind::withoutClipboardKeys},
        // A terminal emulator known by its class.
        {"a listed terminal", "Gnome-terminal", unknown, false, {}, TerminalKind::withClipboardKeys},
        {"a listed terminal with a pseudo-terminal", "Sakura", unknown, true, {}, TerminalKind::withClipboardKeys},
        {"a terminal without clipboard keys", "XTerm", unknown, true, {}, TerminalKind::withoutClipboardKeys},
        {"a listed terminal whose process has an editor window", "Konsole", unknown, true, {"Kate"},
         TerminalKind::withClipboardKeys},
        // What the desktop's application entries declare.
        {"a declared terminal emulator", "Termit", unknown, true, {}, TerminalKind::withClipboardKeys},
        {"a declared terminal emulator on another machine", "Termit", unknown, false, {}, TerminalKind::withClipboardKeys},
        {"a declared editor with a terminal panel", "Kate", unknown, true, {}, TerminalKind::none},
        {"a declared editor with a terminal tab", "Geany", unknown, true, {}, TerminalKind::none},
        {"a declared IDE running a subprocess", "jetbrains-idea", unknown, true, {}, TerminalKind::none},
        // Nothing known but the pseudo-terminal.
        {"an unknown program holding a pseudo-terminal", "st", unknown, true, {}, TerminalKind::withClipboardKeys},
        {"an unknown program with a declared terminal's window too", "st", unknown, true, {"Termit"},
         TerminalKind::withClipboardKeys},
        {"an unknown window of a declared editor's process", "Geany-helper", unknown, true, {"Geany"}, TerminalKind::none},
        {"an unknown program holding none", "Tool", unknown, false, {}, TerminalKind::none},
        {"no window class at all", "", unknown, false, {}, TerminalKind::none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList asked;
        platform::TerminalClues clues;
        clues.wmClass = QString::fromLatin1(c.wmClass);
        clues.focusedRole = c.focusedRole;
        clues.declaredKind = declared;
        clues.holdsPseudoTerminal = [&] {
            asked.append("pseudo-terminal");
            return c.holdsPseudoTerminal;
        };
        clues.windowClasses = [&] {
            asked.append("window classes");
            return QStringList{clues.wmClass} + c.otherWindowClasses;
        };
        EXPECT_EQ(platform::TerminalRule::kindOf(clues), c.expected);
        // The process is looked at only when nothing cheaper knew.
        const bool cheaperKnew = c.focusedRole || QStringList{"Sakura", "XTerm", "Gnome-terminal", "Konsole"}.contains(c.wmClass)
            || declared(clues.wmClass) != ApplicationKind::unknown;
        EXPECT_EQ(asked.isEmpty(), cheaperKnew) << asked.join(", ").toStdString();
    }
}

} // namespace
