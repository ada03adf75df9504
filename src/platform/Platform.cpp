#include "platform/Platform.h"

namespace platform {

namespace {
Platform& slot()
{
    static Platform platform;
    return platform;
}
} // namespace

Platform& Platform::current()
{
    return slot();
}

void Platform::install(Platform platform)
{
    slot() = std::move(platform);
}

} // namespace platform
