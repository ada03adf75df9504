#pragma once

#include <QString>
#include <exception>

// The refusals of Smart Fill, thrown as exceptions that carry their user-facing description.
class SmartFillUXError : public std::exception {
public:
    enum class Kind { sheetContextRequired, selectSheetCellFirst, noPreviewItems, invalidPreviewItems };

    explicit SmartFillUXError(Kind kind)
        : kind_(kind)
    {
    }
    Kind kind() const { return kind_; }
    QString description() const;
    const char* what() const noexcept override;

private:
    Kind kind_;
};
