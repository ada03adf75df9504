// What the AI proxy receives, byte for byte: the prompts of each mode, and the request line, headers and
// body of a cell, a column and a row request as the fake service recorded them.
#include "smartfill/ai/OpenAISmartAIClient.h"
#include "smartfill/ai/SmartFillPrompt.h"

#include "SmartFillFixtures.h"
#include "support/FakeAIService.h"
#include "support/GoldenFile.h"
#include "support/TaskOutcome.h"
#include "support/TestEnvironment.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <gtest/gtest.h>

using namespace fixtures;
using testsupport::FakeAIService;
using testsupport::matchesGoldenFile;

namespace {

// The fake service files its replies under a model name, so this must be the model that the client
// asks for first.
const QString primary = QString::fromLatin1(OpenAISmartAIClient::primaryModel);

// Mixes an emoji, a full-width colon, leading spaces and trailing blank lines, so the stored files
// fix how encoding and outer whitespace are handled. Without a URL it is a text source.
SmartSource notesSource()
{
    return source(2, QString::fromUtf8("Tea notes 🍵"),
                  QString::fromUtf8("  Notes from the tasting 🍵\nRating: 4.8 out of 5\nPrice：2,480円\n\n"));
}

// The raw text is only spaces, so the preview derived from it is empty too.
SmartSource emptySource()
{
    return source(3, "Blank capture", "   ");
}

// The common instruction has blanks and a line break around it, so the stored prompt shows what
// becomes of them.
SmartFillRequest cellRequest()
{
    SmartFillRequest r = request(SmartFillMode::cell, productPage(), {productPage(), notesSource()}, context("Price"));
    r.commonFormatInstruction = "  Keep the original language.\n";
    r.formatInstructions = {{"Price", "Digits and the yen sign only"}};
    return r;
}

SmartFillRequest columnRequest()
{
    SmartFillRequest r = request(SmartFillMode::column, notesSource(), {productPage(), notesSource(), emptySource()},
                                 context("Rating", {"Product Name", "Rating"}));
    // context() fills in cell C7 and row 7; a column request here has neither, only the column.
    r.targetContext->activeCell = std::nullopt;
    r.targetContext->activeRow = std::nullopt;
    return r;
}

SmartFillRequest rowRequest()
{
    // The headers include an empty one, a padded one, a Japanese one, and one with quotes and a
    // backslash, which has to be escaped wherever it ends up inside JSON.
    SmartFillRequest r = request(SmartFillMode::row, productPage(), {productPage(), notesSource()},
                                 context("Product Name", {"Product Name", "", " Price ", "Rating", "レビュー件数",
                                                          "Say \"hi\" \\ now"}));
    // The keys are unsorted and in mixed case, and "c" has a blank instruction, so the stored
    // prompt fixes both the order and the handling of blanks.
    r.formatInstructions = {{"b", "x"}, {"A", "y"}, {"c", "  "}, {"価格", "円で"}, {"Rating", " one decimal "}};
    return r;
}

// The request as the service saw it, with the server's changing port written as PORT.
QByteArray recorded(const testsupport::HttpRequest& request, quint16 port)
{
    QByteArray text = request.method + ' ' + request.target + '\n';
    for (const auto& [name, value] : request.headers)
        text += name + ": " + value + '\n';
    // Runs before the body is appended, so only the request line and headers are rewritten; the
    // body is compared exactly as it arrived.
    text.replace("127.0.0.1:" + QByteArray::number(port), "127.0.0.1:PORT");
    return text + '\n' + request.body + '\n';
}

class SmartFillGoldenTest : public testing::Test {
protected:
    // Members are constructed before this body runs, so the service already has its address.
    // Unsetting the token keeps a developer's own environment out of the recorded requests, and
    // NoProxy makes the client connect to the local service directly.
    SmartFillGoldenTest()
    {
        env.unset("VENDRIGAL_SMART_DEV_BEARER_TOKEN");
        env.set("VENDRIGAL_SMART_PROXY_URL", service.url().toEncoded());
        network.setProxy(QNetworkProxy::NoProxy);
    }

    testsupport::ScopedConfigDir config;
    testsupport::ScopedEnv env;
    testsupport::LogCapture log;
    QNetworkAccessManager network;
    FakeAIService service;
};

} // namespace

TEST_F(SmartFillGoldenTest, Prompts)
{
    EXPECT_TRUE(matchesGoldenFile(SmartFillPrompt::systemPrompt().toUtf8(), "smartfill/ai/golden/system-prompt.txt"));
    EXPECT_TRUE(matchesGoldenFile(SmartFillPrompt::userPrompt(cellRequest()).toUtf8(),
                                  "smartfill/ai/golden/user-prompt-cell.txt"));
    EXPECT_TRUE(matchesGoldenFile(SmartFillPrompt::userPrompt(columnRequest()).toUtf8(),
                                  "smartfill/ai/golden/user-prompt-column.txt"));
    EXPECT_TRUE(matchesGoldenFile(SmartFillPrompt::userPrompt(rowRequest()).toUtf8(),
                                  "smartfill/ai/golden/user-prompt-row.txt"));
}

TEST_F(SmartFillGoldenTest, RequestsAsTheServiceReceivesThem)
{
    // One reply serves all three cases. Its content hardly matters, because the test compares what
    // was sent and ignores the outcome of the call.
    service.setReply(primary, FakeAIService::previewReply({FakeAIService::item("x", "1")}));
    // The fixed token makes the recorded request the same in every run.
    OpenAISmartAIClient client(network, []() -> QCoro::Task<std::optional<QString>> { co_return QString("golden-token"); });
    const struct {
        SmartFillRequest request;
        const char* file;
    } cases[] = {
        {cellRequest(), "smartfill/ai/golden/request-cell.http"},
        {columnRequest(), "smartfill/ai/golden/request-column.http"},
        {rowRequest(), "smartfill/ai/golden/request-row.http"},
    };
    for (const auto& c : cases) {
        // The service keeps the requests of earlier cases, so the old count is the index of the
        // first request sent for this case. Later requests of the same call are allowed but not
        // compared.
        const qsizetype before = service.requests().size();
        testsupport::awaitOutcome(client.generatePreview(c.request));
        // Without a new request, at(before) would be out of range, so the test has to stop here.
        ASSERT_GT(service.requests().size(), before) << c.file;
        EXPECT_TRUE(matchesGoldenFile(recorded(service.requests().at(before), service.server().port()), c.file));
    }
}
