// Figures for the work a Smart Fill preview does on the GUI thread around its network wait, in the worst
// case the panel can ask for: ten sources of 30,000 characters with emoji, and a row of 50 headers. The
// aim is under 10 ms for the prompt and under 10 ms for the validation of an answer.
#include "account/SmartChatRequest.h"
#include "platform/runtime/Log.h"
#include "smartfill/ai/OpenAISmartAIClient.h"
#include "smartfill/ai/PreviewValidation.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

// About `characters` characters of page-like text: lines of words, emoji and Japanese, no price, rating or
// review that the local rules could find, so every label tries every rule.
QString pageText(int characters, int seed)
{
    QString text = QStringLiteral("Source URL: https://www.example.co.jp/item/%1\n\n").arg(seed);
    int line = 0;
    while (text.size() < characters) {
        text += QStringLiteral("Line %1 of page %2: some words \U0001F375\U0001F468\u200D\U0001F469\u200D\U0001F467 "
                               "and more, caf\u00e9 \u62b9\u8336 \u3068\u3066\u3082\n")
                    .arg(line)
                    .arg(seed);
        ++line;
    }
    return text.left(characters);
}

SmartSource pageSource(int seed)
{
    return SmartSource{QUuid::createUuid(), SmartSourceType::url, QStringLiteral("Page %1").arg(seed),
                       QStringLiteral("preview"), pageText(30000, seed),
                       QStringLiteral("https://www.example.co.jp/item/%1").arg(seed), QDateTime::currentDateTimeUtc()};
}

// Headers that walk through every route of the local rules.
QStringList fiftyHeaders()
{
    const QStringList kinds = {"Product Name", "Price", "Shop", "Rating", "Review Count", "Review Summary",
                               "Description", "Colour", "価格", "レビュー件数"};
    QStringList headers;
    for (int i = 0; i < 50; ++i)
        headers.append(kinds.at(i % kinds.size()) + QStringLiteral(" %1").arg(i / kinds.size()));
    return headers;
}

SmartFillRequest worstRequest(SmartFillMode mode)
{
    SmartFillRequest request;
    request.id = QUuid::createUuid();
    request.mode = mode;
    for (int i = 0; i < 10; ++i)
        request.sources.append(pageSource(i));
    request.selectedSource = request.sources.first();
    SmartFillTargetContext context;
    context.activeCell = QStringLiteral("B2");
    context.activeRow = 2;
    context.activeColumn = 2;
    context.fieldName = QStringLiteral("Price");
    context.neighboringHeaders = fiftyHeaders();
    request.targetContext = context;
    request.commonFormatInstruction = QStringLiteral("Keep the original language.");
    for (const QString& header : context.neighboringHeaders)
        request.formatInstructions.insert(header, QStringLiteral("Short, one line"));
    return request;
}

void promptAndBody(benchmark::State& state)
{
    const SmartFillRequest request = worstRequest(SmartFillMode(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            encodedJson(OpenAISmartAIClient::makeChatRequestBody(request, OpenAISmartAIClient::primaryModel)));
}
BENCHMARK(promptAndBody)
    ->ArgName("mode(0=cell,1=column,2=row)")
    ->Arg(int(SmartFillMode::cell))
    ->Arg(int(SmartFillMode::column))
    ->Arg(int(SmartFillMode::row))
    ->Unit(benchmark::kMillisecond);

// An answer that gives nothing usable, so every label falls back to the local rules over its source.
void validationOfAnEmptyAnswer(benchmark::State& state)
{
    const SmartFillRequest request = worstRequest(SmartFillMode(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(PreviewValidation::validatedPreviewItems({}, request));
}
BENCHMARK(validationOfAnEmptyAnswer)
    ->ArgName("mode(1=column,2=row)")
    ->Arg(int(SmartFillMode::column))
    ->Arg(int(SmartFillMode::row))
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    platform::Log::setSink([](const QString&) {}); // the validation's log lines are not what is measured
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
