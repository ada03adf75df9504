#pragma once

#include "platform/Platform.h"

namespace platform::x11 {

// The facilities of a real desktop session, installed by main() once the application object exists.
Platform makeX11Platform();

} // namespace platform::x11
