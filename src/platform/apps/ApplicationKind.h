#pragma once

namespace platform {

// What the desktop's application entries declare an installed application to be.
enum class ApplicationKind {
    // No entry names it, or its entry declares no category.
    unknown,
    terminalEmulator,
    // An application of any other category: an editor, a browser, an IDE, ...
    other,
};

} // namespace platform
