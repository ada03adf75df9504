#include "platform/fake/FakePlatform.h"

namespace platform::fake {

void FakePlatform::install()
{
    Platform platform;
    platform.clock = time;
    platform.scheduler = time;
    platform.windows = windows;
    platform.secrets = secrets;
    platform.workspace = workspace;
    platform.clipboard = clipboard;
    Platform::install(std::move(platform));
}

} // namespace platform::fake
