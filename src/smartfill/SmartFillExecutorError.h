#pragma once

#include "common/DescribedError.h"

// Why the Smart Fill executor typed nothing, or stopped typing; thrown as exceptions that carry their
// user-facing description.
class SmartFillExecutorError : public DescribedError {
public:
    enum class Kind {
        // The desktop does not let the program send keys to other applications.
        desktopAccessMissing,
        // Another fill or move is still typing; its keys and clipboard writes would mix with these.
        fillInProgress,
        // The sheet's window did not take the keyboard, or lost it to another window during the fill.
        targetNotFocused,
    };

    explicit SmartFillExecutorError(Kind kind);
    Kind kind() const { return kind_; }

    bool operator==(const SmartFillExecutorError& other) const { return kind_ == other.kind_; }

private:
    static QString describe(Kind kind);

    Kind kind_;
};
