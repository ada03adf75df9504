#pragma once

#include "panel/CandidatePopupState.h"

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

// Stand-in until the paste panel is built.
class CandidateSessionController {
public:
    CandidatePopupState state;
    std::chrono::milliseconds bufferedPreviewRevealDelay{140};

    std::function<void(const CandidatePopupState&)> onUpdate;
    std::function<void(std::exception_ptr)> onPreviewError;
    std::function<void(std::exception_ptr)> onFormatError;

    // No index: the selection starts over.
    void rebuildCandidates(std::optional<int> preserveIndex);
    void close();
};
