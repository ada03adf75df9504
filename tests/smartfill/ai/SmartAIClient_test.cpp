/*
 * Checks the two texts that an exception can be turned into. DescribedError::text keeps the
 * details, such as status, reply body or decoding problem, while SmartAIClient::userText reduces
 * the error to a short phrase. Both take a std::exception_ptr, so the tests run through tables
 * that mix unrelated error types.
 */
#include "smartfill/ai/SmartAIClient.h"

#include "account/SmartServiceDecodingError.h"
#include "account/SmartServiceTransport.h"
#include "common/DescribedError.h"
#include "smartfill/SmartAIClientError.h"
#include "smartfill/model/SmartFillUXError.h"
#include "support/QtTestPrinters.h"

#include <gtest/gtest.h>
#include <stdexcept>

TEST(SmartAIClientTest, ErrorsAreWrittenByTheirDescription)
{
    // make_exception_ptr keeps the concrete type of each error, even an int. Status 503 with body
    // "down" is joined into one sentence, and a std::runtime_error gives its own message. The
    // value 42 is no std::exception and has no description, so it ends as "unknown error".
    const struct {
        std::exception_ptr error;
        const char* text;
    } cases[] = {
        {std::make_exception_ptr(SmartAIClientError::proxyStatus(503, "down")),
         "Smart Fill proxy failed with status 503. down"},
        {std::make_exception_ptr(SmartFillUXError(SmartFillUXError::Kind::sheetContextRequired)), "Sheet Context Required"},
        {std::make_exception_ptr(SmartServiceTransportError(QNetworkReply::TimeoutError, "The request timed out.")),
         "The request timed out."},
        {std::make_exception_ptr(SmartServiceDecodingError("SmartChatResponse", "key \"choices\" is missing")),
         "The reply could not be decoded as SmartChatResponse: key \"choices\" is missing"},
        {std::make_exception_ptr(std::runtime_error("plain failure")), "plain failure"},
        {std::make_exception_ptr(42), "unknown error"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DescribedError::text(c.error), QString(c.text));
}

// What the user reads: a few words per kind of error, never the service's text.
TEST(SmartAIClientTest, TheUserReadsAFewWordsPerKindOfError)
{
    // Authentication and subscription errors have phrases of their own; proxy, transport and
    // unrelated errors share "Smart Fill Failed". The 4096-character body shows that a long reply
    // does not reach the user. sheetContextRequired reads differently here than in the table
    // above, so the two texts must be kept apart.
    const struct {
        std::exception_ptr error;
        const char* text;
    } cases[] = {
        {std::make_exception_ptr(SmartAIClientError::authRequired(401, "Missing Smart Account token.")),
         "Smart Auth Required"},
        {std::make_exception_ptr(SmartAIClientError::subscriptionRequired(402, "No plan", "https://example.com/up")),
         "Smart Subscription Required"},
        {std::make_exception_ptr(SmartAIClientError::proxyStatus(500, QString(4096, QLatin1Char('x')))),
         "Smart Fill Failed"},
        {std::make_exception_ptr(SmartAIClientError::missingMessageContent()), "Smart Fill Failed"},
        {std::make_exception_ptr(SmartFillUXError(SmartFillUXError::Kind::sheetContextRequired)),
         "Google Sheets is not connected"},
        {std::make_exception_ptr(SmartFillUXError(SmartFillUXError::Kind::noPreviewItems)), "No Preview Items"},
        {std::make_exception_ptr(SmartServiceTransportError(QNetworkReply::TimeoutError, "The request timed out.")),
         "Smart Fill Failed"},
        {std::make_exception_ptr(std::runtime_error("plain failure")), "Smart Fill Failed"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SmartAIClient::userText(c.error), QString(c.text));
}
