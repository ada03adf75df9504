#include "platform/keys/ClipboardKeys.h"

#include "platform/keys/KeyCodes.h"

#include <QSet>

namespace platform {

namespace {

// Window classes (lower case) of terminal emulators Debian ships or users commonly install; any other
// terminal is known by its pseudo-terminal.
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

} // namespace

ClipboardKeys ClipboardKeys::forApplication(const QString& wmClass, const std::function<bool()>& isTerminal)
{
    const QString name = wmClass.toLower();
    if (terminalsWithoutClipboardKeys().contains(name))
        return {std::nullopt, std::nullopt, std::nullopt, true};
    if (terminalsWithClipboardKeys().contains(name) || (isTerminal && isTerminal())) {
        const quint32 ctrlShift = ModifierFlag::ctrl | ModifierFlag::shift;
        return {std::nullopt, std::nullopt, KeyCombination{KeyCode::v, ctrlShift}, true};
    }
    return {KeyCombination{KeyCode::c, ModifierFlag::ctrl}, KeyCombination{KeyCode::x, ModifierFlag::ctrl},
            KeyCombination{KeyCode::v, ModifierFlag::ctrl}};
}

} // namespace platform
