#include "app/ColourEmojiFallback.h"

#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace {

// The family of the font that draws each glyph run of the text.
QStringList drawingFamilies(const QString& text, const QFont& font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList families;
    for (const QGlyphRun& run : layout.glyphRuns())
        families.append(run.rawFont().familyName());
    return families;
}

QFont interfaceFont()
{
    QFont font(QStringLiteral("Sans Serif"));
    font.setPixelSize(13);
    return font;
}

const QString emojiFamily()
{
    return QFontInfo(QFont(QStringLiteral("emoji"))).family();
}

TEST(ColourEmojiFallbackTest, EmojiComeFromTheDesktopsEmojiFontAndEverythingElseAsBefore)
{
    const QFont font = interfaceFont();
    const QFont withEmoji = ColourEmojiFallback::apply(font);
    const QString interfaceFamily = QFontInfo(font).family();
    ASSERT_NE(emojiFamily(), interfaceFamily) << "the desktop has no emoji font";

    EXPECT_EQ(withEmoji.families(), QStringList({interfaceFamily, emojiFamily()}));
    EXPECT_EQ(withEmoji.pixelSize(), 13);
    EXPECT_EQ(drawingFamilies(QStringLiteral("🎉🍣🌈"), withEmoji), QStringList{emojiFamily()});
    // Digits, "#" and "*" are in the emoji font too (for keycaps): the interface font keeps them.
    EXPECT_EQ(drawingFamilies(QStringLiteral("Total: 123 # * © →"), withEmoji), QStringList{interfaceFamily});
    // Other scripts still fall back as they did.
    EXPECT_EQ(drawingFamilies(QStringLiteral("日本語"), withEmoji), drawingFamilies(QStringLiteral("日本語"), font));
}

TEST(ColourEmojiFallbackTest, TheEmojiFontItselfIsLeftAsItIs)
{
    const QFont emoji(emojiFamily());
    EXPECT_EQ(ColourEmojiFallback::apply(emoji), emoji);
}

} // namespace
