#include "common/WaitScope.h"

#include <utility>

WaitScope::~WaitScope()
{
    ending_ = true;
    // A cancelled wait may start another one (a clean-up step): that one ends at once, as isEnding() says.
    for (const std::weak_ptr<Wait>& wait : std::exchange(waits_, {}))
        if (const std::shared_ptr<Wait> open = wait.lock())
            open->cancel();
}

void WaitScope::add(const std::shared_ptr<Wait>& wait)
{
    std::erase_if(waits_, [](const std::weak_ptr<Wait>& old) { return old.expired(); });
    waits_.push_back(wait);
}
