#pragma once

#include <QString>
#include <mutex>
#include <optional>

namespace platform {

// The file descriptors that network peers (page fetches, the bridge's connections) may hold: together,
// what the process's current limit leaves free above a reserve kept for the program's own work (settings
// writes, the display connection, the event loops and their wakeups, the pipes of child processes), so
// that no peer can take those. The limit and the descriptors open are read at each request, not once.
// A peer that gets no room fails alone. Thread-safe; one per process, made by the composition root.
class DescriptorBudget {
public:
    // What the program itself may open at once beyond what it holds: at rest it holds about 22, and its
    // busiest moments (a snip with its capture process and recognition threads, the settings and
    // sign-in windows with the keyring, the writes of every settings file) add up to 18 more.
    static constexpr int defaultReserve = 24;

    // Room for descriptors about to be opened, held until the grant ends.
    class Grant {
    public:
        Grant(Grant&& other) noexcept;
        Grant& operator=(Grant&& other) noexcept;
        Grant(const Grant&) = delete;
        Grant& operator=(const Grant&) = delete;
        ~Grant();

    private:
        friend class DescriptorBudget;
        Grant(DescriptorBudget* budget, int count);

        DescriptorBudget* budget_;
        int count_;
    };

    explicit DescriptorBudget(int reserve = defaultReserve);
    DescriptorBudget(const DescriptorBudget&) = delete;
    DescriptorBudget& operator=(const DescriptorBudget&) = delete;

    // Room for `count` descriptors a peer is about to open; none when they would leave less than the
    // reserve free (counting those granted and perhaps not yet open).
    std::optional<Grant> take(int count);
    // Whether a peer may keep a descriptor it has already opened.
    bool mayKeep();
    // The figures of the last refusal, for its log line: "N of M file descriptors are open, R kept for
    // the program".
    QString shortage();

    int reserve() const { return reserve_; }

private:
    struct Figures {
        long limit = 0;
        long open = 0;
    };
    Figures figures() const;
    bool hasRoom(int count);
    void release(int count);

    const int reserve_;
    std::mutex mutex_;
    // Granted and perhaps not yet open.
    int pending_ = 0;
    Figures lastRefusal_;
};

} // namespace platform
