#include "smartfill/model/SmartFillUXError.h"

QString SmartFillUXError::description() const
{
    return QString::fromUtf8(what());
}

const char* SmartFillUXError::what() const noexcept
{
    switch (kind_) {
    case Kind::sheetContextRequired:
        return "Sheet Context Required";
    case Kind::selectSheetCellFirst:
        return "Select a Sheet Cell First";
    case Kind::noPreviewItems:
        return "No Preview Items";
    case Kind::invalidPreviewItems:
        return "Smart Fill Failed";
    }
    return "";
}
