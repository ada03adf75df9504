/*
 * Checks that a DescribedError gives the same text through what() as through description(), and
 * that text() can describe any thrown value.
 */
#include "common/DescribedError.h"

#include "support/QtTestPrinters.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

class SampleError : public DescribedError {
public:
    explicit SampleError(const QString& description)
        : DescribedError(description)
    {
    }
};

TEST(DescribedError, WhatIsTheDescriptionInUtf8)
{
    const SampleError error(QStringLiteral("Zelle B4 – 価格 nicht gefunden"));
    EXPECT_EQ(QString::fromUtf8(error.what()), error.description());
}

TEST(DescribedError, TextOfAnyThrownError)
{
    // One row for each kind: a DescribedError, another standard exception, and a thrown value that
    // is no exception object and so gets a fixed text.
    const struct {
        std::exception_ptr error;
        const char* text;
    } cases[] = {
        {std::make_exception_ptr(SampleError(QStringLiteral("Sheet Context Required"))), "Sheet Context Required"},
        {std::make_exception_ptr(std::runtime_error("plain failure")), "plain failure"},
        {std::make_exception_ptr(42), "unknown error"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DescribedError::text(c.error), QString::fromUtf8(c.text));
}

} // namespace
