/*
 * Gives each kind of refusal or stop its fixed English sentence, handed to the base class once at
 * construction; the kind is kept beside it for callers to compare.
 */
#include "smartfill/SmartFillExecutorError.h"

SmartFillExecutorError::SmartFillExecutorError(Kind kind)
    : DescribedError(describe(kind))
    , kind_(kind)
{
}

QString SmartFillExecutorError::describe(Kind kind)
{
    switch (kind) {
    case Kind::desktopAccessMissing:
        return QStringLiteral("Accessibility permission is required for Smart Fill.");
    case Kind::fillInProgress:
        return QStringLiteral("Another Smart Fill is still typing.");
    case Kind::targetNotFocused:
        return QStringLiteral("The sheet's window does not have the keyboard focus.");
    }
    return {};
}
