#include "account/SmartChatRequest.h"
#include "account/SmartChatResponse.h"
#include "account/SmartServiceDecodingError.h"

#include "support/QtTestPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(SmartChat, RequestLeavesTheTemperatureOutWhenThereIsNone)
{
    SmartChatRequest request;
    request.model = QStringLiteral("gpt-5-mini");
    request.messages = {{QStringLiteral("system"), QStringLiteral("Return JSON only.")},
                        {QStringLiteral("user"), QStringLiteral("Zeile \"4\"")}};
    EXPECT_EQ(encodedJson(request),
              R"({"messages":[{"content":"Return JSON only.","role":"system"},{"content":"Zeile \"4\"","role":"user"}],)"
              R"("model":"gpt-5-mini","response_format":{"type":"json_object"}})");
    request.temperature = 0.1;
    EXPECT_TRUE(encodedJson(request).endsWith(R"("response_format":{"type":"json_object"},"temperature":0.1})"));
}

TEST(SmartChat, ResponseDecodesTheChoicesOrSaysWhatIsWrong)
{
    const struct {
        const char* body;
        QStringList contents;
        const char* error;
    } cases[] = {
        {R"({"id":"x","choices":[{"index":0,"message":{"role":"assistant","content":"{\"title\":\"A\"}"}}]})",
         {R"({"title":"A"})"}, nullptr},
        {R"({"choices":[]})", {}, nullptr},
        {R"({"id":"x"})", {}, R"(key "choices" is missing)"},
        {R"({"choices":{}})", {}, R"(key "choices" is not a list)"},
        {R"({"choices":[{"message":{}}]})", {}, R"(key "choices": key "message": key "content" is missing)"},
        {R"({"choices":[{}]})", {}, R"(key "choices": key "message" is missing)"},
        {"<html>gateway</html>", {}, "not JSON ("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        try {
            const SmartChatResponse response = decodeSmartChatResponse(c.body);
            ASSERT_EQ(c.error, nullptr);
            QStringList contents;
            for (const SmartChatChoice& choice : response.choices)
                contents.append(choice.message.content);
            EXPECT_EQ(contents, c.contents);
        } catch (const SmartServiceDecodingError& error) {
            ASSERT_NE(c.error, nullptr) << error.what();
            EXPECT_TRUE(error.description().startsWith(QStringLiteral("The reply could not be decoded as SmartChatResponse: ")
                                                        + QString::fromUtf8(c.error)))
                << error.what();
        }
    }
}

} // namespace
