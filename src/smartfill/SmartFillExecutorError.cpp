#include "smartfill/SmartFillExecutorError.h"

QString SmartFillExecutorError::description() const
{
    return QString::fromUtf8(what());
}

const char* SmartFillExecutorError::what() const noexcept
{
    switch (kind_) {
    case Kind::desktopAccessMissing:
        return "Accessibility permission is required for Smart Fill.";
    case Kind::fillInProgress:
        return "Another Smart Fill is still typing.";
    case Kind::targetNotFocused:
        return "The sheet's window does not have the keyboard focus.";
    }
    return "";
}
