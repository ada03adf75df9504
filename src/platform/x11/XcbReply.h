#pragma once

#include <cstdlib>
#include <memory>

namespace platform::x11 {

// Owns an xcb reply, error or event, which xcb allocates with malloc.
struct XcbFree {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, XcbFree>;

} // namespace platform::x11
