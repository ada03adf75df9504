/*
 * Gives each refusal kind its user-facing title, looked up in the constructor and handed to the
 * base class, so that the kind and its text always agree.
 */
#include "smartfill/model/SmartFillUXError.h"

SmartFillUXError::SmartFillUXError(Kind kind)
    : DescribedError(describe(kind))
    , kind_(kind)
{
}

QString SmartFillUXError::describe(Kind kind)
{
    switch (kind) {
    case Kind::sheetContextRequired:
        return QStringLiteral("Sheet Context Required");
    case Kind::selectSheetCellFirst:
        return QStringLiteral("Select a Sheet Cell First");
    case Kind::noPreviewItems:
        return QStringLiteral("No Preview Items");
    case Kind::invalidPreviewItems:
        return QStringLiteral("Smart Fill Failed");
    }
    return {};
}
