#include "app/ColourEmojiFallback.h"

#include <QFontInfo>
#include <QRawFont>

namespace {

// Party popper: a character only emoji fonts have.
constexpr char32_t emojiProbe = 0x1F389;

} // namespace

QFont ColourEmojiFallback::apply(const QFont& font)
{
    // The families as installed: an alias such as "Sans Serif" in a list of families is not looked up.
    const QString interfaceFamily = QFontInfo(font).family();
    const QFont emoji(QStringLiteral("emoji"));
    const QString emojiFamily = QFontInfo(emoji).family();
    if (emojiFamily == interfaceFamily || !QRawFont::fromFont(emoji).supportsCharacter(emojiProbe))
        return font;
    QFont withEmoji = font;
    withEmoji.setFamilies({interfaceFamily, emojiFamily});
    return withEmoji;
}
