#pragma once

#include <memory>
#include <vector>

// The waits an object has started (see CallbackAwaiter), ended with Cancelled when the object goes: a
// member declared last, so that it goes first, while the rest of its owner still stands. A wait started
// once the scope is ending ends at once. Main thread only.
class WaitScope {
public:
    // One open wait as the scope sees it.
    class Wait {
    public:
        virtual ~Wait() = default;
        // Ends the wait with Cancelled; nothing when it has ended already.
        virtual void cancel() = 0;
    };

    WaitScope() = default;
    WaitScope(const WaitScope&) = delete;
    WaitScope& operator=(const WaitScope&) = delete;
    ~WaitScope();

    // Whether the scope's owner is being destroyed.
    bool isEnding() const { return ending_; }
    // Keeps the wait, without keeping it alive, to cancel it when the owner goes.
    void add(const std::shared_ptr<Wait>& wait);

private:
    bool ending_ = false;
    std::vector<std::weak_ptr<Wait>> waits_;
};
