#pragma once

#include <QElapsedTimer>
#include <mutex>
#include <optional>

namespace platform::tesseract {

// How many cores other programs keep busy, from the kernel's counters: the time the machine's cores spent
// busy since the last look, less this process's own share. Safe to call from several threads.
class CpuLoad {
public:
    // Takes the first look.
    CpuLoad();

    // Cores busy with other programs' work, averaged since the last look. A look sooner than `window` after
    // the one before gives the figure of that one; without counters the machine counts as busy.
    double othersBusyCores();

    // The counters, in the kernel's clock ticks: every core's busy and total time, and this process's.
    struct Sample {
        unsigned long long busy = 0;
        unsigned long long total = 0;
        unsigned long long own = 0;
    };
    // Cores busy with other programs' work between two looks on a machine of `cores` cores.
    static double othersBusyCores(const Sample& before, const Sample& after, int cores);

private:
    static std::optional<Sample> look();

    std::mutex mutex_;
    std::optional<Sample> last_;
    QElapsedTimer sinceLast_;
    double othersBusy_;
};

} // namespace platform::tesseract
