#pragma once

// The time aims of a snip's recognition. On the machine as it is: a typical page (text of 11 to 26 px)
// within 1.5 times the one-thread `tesseract` command's time on the same image plus 300 ms, and a page of
// 9 px text, which needs the fallback passes, within 3 s. With every core busy beside it: no page more
// than twice its time on the machine as it is.
#include <cstdio>
#include <optional>

namespace snipaims {

// The aim on the machine as it is, in seconds; none for a size without one, or without the command's time
// (0) where the aim is measured by it.
inline std::optional<double> idleAim(int pixelSize, double oneThreadCommandSeconds)
{
    if (pixelSize >= 11 && pixelSize <= 26)
        return oneThreadCommandSeconds > 0 ? std::optional(1.5 * oneThreadCommandSeconds + 0.3) : std::nullopt;
    if (pixelSize == 9)
        return 3.0;
    return std::nullopt;
}

inline double loadedAim(double idleSeconds)
{
    return 2 * idleSeconds;
}

inline const char* verdict(bool met)
{
    return met ? "met" : "MISSED";
}

// One line of the aims table: the page, its times and whether each aim is met.
inline void printAimRow(const char* page, double idle, double loaded, std::optional<double> idleAimSeconds,
                        bool loadedMeasured)
{
    char idleColumn[32] = "-";
    if (idleAimSeconds)
        std::snprintf(idleColumn, sizeof idleColumn, "%.2fs %s", *idleAimSeconds,
                      verdict(idle <= *idleAimSeconds));
    char loadedTime[16] = "-";
    char loadedColumn[32] = "-";
    if (loadedMeasured) {
        std::snprintf(loadedTime, sizeof loadedTime, "%.2fs", loaded);
        std::snprintf(loadedColumn, sizeof loadedColumn, "%.2fx %s", loaded / idle, verdict(loaded <= loadedAim(idle)));
    }
    std::printf("%-44s %8.2fs %9s  %-16s %s\n", page, idle, loadedTime, idleColumn, loadedColumn);
}

inline void printAimHeader()
{
    std::printf("\n%-44s %9s %9s  %-16s %s\n", "aims", "idle", "loaded", "idle aim", "loaded/idle (aim 2x)");
}

} // namespace snipaims
