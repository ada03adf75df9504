/*
 * Decides whether an application's focus is in a terminal and whether that terminal has clipboard
 * keys. The overload for a running application gathers the clues from the accessibility, workspace
 * and window services and hands them to the overload that holds the rule. That one goes from cheap
 * clues to costly ones and stops at the first that settles the question, so the functions among
 * the clues may not be called at all.
 */
#include "platform/apps/TerminalRule.h"

#include "platform/AccessibleFocus.h"
#include "platform/Windows.h"
#include "platform/Workspace.h"

#include <QSet>

namespace platform {

namespace {

// Window classes (lower case) of terminal emulators Debian ships or users commonly install.
const QSet<QString>& terminalsWithClipboardKeys()
{
    static const QSet<QString> classes = {
        QStringLiteral("gnome-terminal"), QStringLiteral("gnome-terminal-server"), QStringLiteral("kgx"),
        QStringLiteral("xfce4-terminal"), QStringLiteral("sakura"), QStringLiteral("tilix"),
        QStringLiteral("terminator"), QStringLiteral("konsole"), QStringLiteral("mate-terminal"),
        QStringLiteral("lxterminal"), QStringLiteral("qterminal"), QStringLiteral("terminology"),
        QStringLiteral("guake"), QStringLiteral("tilda"), QStringLiteral("roxterm"), QStringLiteral("alacritty"),
        QStringLiteral("kitty"), QStringLiteral("foot"), QStringLiteral("org.wezfurlong.wezterm"),
        QStringLiteral("st-256color"), QStringLiteral("deepin-terminal"), QStringLiteral("cool-retro-term"),
    };
    return classes;
}

const QSet<QString>& terminalsWithoutClipboardKeys()
{
    static const QSet<QString> classes = {
        QStringLiteral("xterm"), QStringLiteral("uxterm"), QStringLiteral("urxvt"), QStringLiteral("rxvt"),
        QStringLiteral("aterm"), QStringLiteral("eterm"),
    };
    return classes;
}

// The role an accessible terminal reports (AT-SPI's role name).
const QString terminalRole = QStringLiteral("terminal");

} // namespace

TerminalKind TerminalRule::kindOf(const TerminalClues& clues)
{
    const QString name = clues.wmClass.toLower();
    // What the answer will be if this turns out to be a terminal. A class in neither set counts as
    // having clipboard keys, so a terminal without them must be listed by name.
    const TerminalKind terminal = terminalsWithoutClipboardKeys().contains(name) ? TerminalKind::withoutClipboardKeys
                                                                                 : TerminalKind::withClipboardKeys;
    // A known role overrides even a listed class: "xterm" with a focused role other than
    // "terminal" gives none.
    if (clues.focusedRole)
        return *clues.focusedRole == terminalRole ? terminal : TerminalKind::none;
    if (terminalsWithoutClipboardKeys().contains(name) || terminalsWithClipboardKeys().contains(name))
        return terminal;
    // The functions in the clues may be left empty; an empty one counts as knowing nothing.
    const auto declared = [&clues](const QString& wmClass) {
        return clues.declaredKind ? clues.declaredKind(wmClass) : ApplicationKind::unknown;
    };
    switch (declared(clues.wmClass)) {
    case ApplicationKind::terminalEmulator:
        return terminal;
    case ApplicationKind::other:
        return TerminalKind::none;
    case ApplicationKind::unknown:
        break;
    }
    if (!clues.holdsPseudoTerminal || !clues.holdsPseudoTerminal())
        return TerminalKind::none;
    // One process can own windows of several classes, so a single window declared as another kind
    // is enough to rule the terminal out.
    const QStringList classes = clues.windowClasses ? clues.windowClasses() : QStringList();
    for (const QString& wmClass : classes)
        if (declared(wmClass) == ApplicationKind::other)
            return TerminalKind::none;
    return terminal;
}

TerminalKind TerminalRule::kindOf(const RunningApp& app)
{
    TerminalClues clues;
    clues.wmClass = app.wmClass;
    // Without a process id the role stays unset, and the window classes decide.
    if (app.pid > 0)
        clues.focusedRole = accessibleFocus().focusedRole(app.pid);
    clues.declaredKind = [](const QString& wmClass) { return workspace().declaredKind(wmClass); };
    // Capturing by reference is fine here, as the clues are used up before this call returns.
    clues.windowClasses = [&app] { return windows().windowClasses(app); };
    clues.holdsPseudoTerminal = [&app] { return windows().holdsPseudoTerminal(app); };
    return kindOf(clues);
}

} // namespace platform
