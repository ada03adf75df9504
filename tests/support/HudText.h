#pragma once

// What the program's HUD says on the session's display, read off the screen with Tesseract; empty while
// no HUD is shown.

#include "support/Desktop.h"

#include <QTemporaryDir>

namespace e2e {

inline QString hudText()
{
    const QString hud = shownWindow(QStringLiteral("^Vendrigal HUD$"));
    if (hud.isEmpty())
        return {};
    QTemporaryDir folder;
    const QString shot = folder.filePath(QStringLiteral("hud.png"));
    const QString clean = folder.filePath(QStringLiteral("clean.png"));
    // White text on a coloured card: only the text kept, and dark on white, reads best.
    if (run(QStringLiteral("import"), {"-window", hud, shot}) != 0
        || run(QStringLiteral("convert"), {shot, "-colorspace", "Gray", "-threshold", "80%", "-negate", clean}) != 0)
        return {};
    return output(QStringLiteral("tesseract"), {clean, "-", "--psm", "6"}).simplified();
}

} // namespace e2e
