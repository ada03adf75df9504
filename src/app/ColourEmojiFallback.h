#pragma once

#include <QFont>

// Colour emoji ahead of the monochrome symbol fonts. Qt takes a character the interface font lacks from
// the first fallback font that has it, in fontconfig's order, and there symbol fonts such as Symbola come
// before the desktop's colour emoji font; naming the emoji font (fontconfig's "emoji" family) right after
// the interface font puts it first. Characters the interface font has itself are still drawn by it.
class ColourEmojiFallback {
public:
    // The font with the desktop's emoji font as its first fallback; unchanged when the desktop has no
    // emoji font apart from the interface font itself.
    static QFont apply(const QFont& font);
};
