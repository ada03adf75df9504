#pragma once

#include <QString>

// Cheap statistics of a recognised text, used to judge it without a reference. Each ratio is the share
// of the text's Unicode scalars in a class (0 for an empty text).
class OCRTextStatistics {
public:
    OCRTextStatistics() = delete;

    // ASCII letters and digits.
    static double latinCharacterRatio(const QString& text);
    // Hiragana and katakana, U+3040 to U+30FF.
    static double kanaRatio(const QString& text);
    // CJK ideographs: the unified block, extension A and extension B.
    static double hanCharacterRatio(const QString& text);
    // ASCII digits.
    static double digitRatio(const QString& text);
    // Symbols that recognisers produce from noise: | _ \ / ~ [ ] { } ^ < > « » © ® ™.
    static double suspiciousSymbolRatio(const QString& text);
    // How many of the latin, kana, han and digit ratios exceed 0.05 (0 to 4).
    static int scriptDiversityScore(const QString& text);
    // A bonus for texts that mix scripts: 7.5 for latin, kana and han together, 3 for latin with one of
    // kana or han, 1.5 for kana with han, else 0 (each share counting above 0.1).
    static double mixBonus(const QString& text);
};
