#pragma once

#include "common/DescribedError.h"

// The refusals of Smart Fill, thrown as exceptions that carry their user-facing description.
class SmartFillUXError : public DescribedError {
public:
    enum class Kind { sheetContextRequired, selectSheetCellFirst, noPreviewItems, invalidPreviewItems };

    explicit SmartFillUXError(Kind kind);
    Kind kind() const { return kind_; }

private:
    static QString describe(Kind kind);

    Kind kind_;
};
