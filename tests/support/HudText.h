#pragma once

// What the program's HUD says on the session's display, read off the screen with Tesseract.

#include "support/Desktop.h"

#include <QTemporaryDir>

#include <chrono>

namespace e2e {

// Screenshots of the HUD, taken while it shows until it goes away or the time is up; the newest last.
// Only the pictures are taken here: reading them takes longer than the HUD stays up on a busy machine.
inline QStringList hudShots(const QTemporaryDir& folder, std::chrono::milliseconds within)
{
    constexpr qsizetype kept = 8;
    QStringList shots;
    int taken = 0;
    waitUntil([&] {
        const QString hud = shownWindow(QStringLiteral("^Vendrigal HUD$"));
        if (hud.isEmpty())
            return !shots.isEmpty();
        const QString shot = folder.filePath(QStringLiteral("hud-%1.png").arg(taken++));
        if (run(QStringLiteral("import"), {"-window", hud, shot}) == 0)
            shots.append(shot);
        if (shots.size() > kept)
            QFile::remove(shots.takeFirst());
        return false;
    }, within);
    return shots;
}

// The text on one screenshot of the HUD.
inline QString readHudShot(const QString& shot)
{
    // White text on a coloured card: only the text kept, and dark on white, reads best.
    const QString clean = shot + QStringLiteral(".clean.png");
    if (run(QStringLiteral("convert"), {shot, "-colorspace", "Gray", "-threshold", "80%", "-negate", clean}) != 0)
        return {};
    QProcess tesseract;
    tesseract.start(QStringLiteral("tesseract"), {clean, "-", "--psm", "6"});
    tesseract.waitForFinished(60000);
    return QString::fromUtf8(tesseract.readAllStandardOutput()).simplified();
}

// Whether the HUD shows `text` within the time; what it read last otherwise, in `seen`.
inline bool hudShows(const QString& text, std::chrono::milliseconds within, QString& seen)
{
    const QTemporaryDir folder;
    const QStringList shots = hudShots(folder, within);
    for (auto shot = shots.crbegin(); shot != shots.crend(); ++shot) {
        seen = readHudShot(*shot);
        if (seen.contains(text))
            return true;
    }
    return false;
}

} // namespace e2e
