// Cost of drawing one HUD frame (the ring with its glows, a message with its button) and of the event
// tap's per-event work, which runs for every key press and click of the session.
#include "app/AppDelegate.h"
#include "hud/FeedbackViewState.h"
#include "hud/QueueFeedbackView.h"
#include "platform/fake/FakePlatform.h"
#include "platform/runtime/Log.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

void drawFrames(benchmark::State& run, FeedbackViewState& state, QSize size)
{
    QueueFeedbackView view(state);
    view.resize(size);
    view.ringStates().pulse.finish();
    QImage frame(size, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : run) {
        frame.fill(Qt::transparent);
        view.render(&frame, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::DoNotOptimize(frame.constBits());
    }
}

void BM_RingFrameQueueThree(benchmark::State& run)
{
    FeedbackViewState state(3, std::nullopt, FeedbackStyle::queue, std::nullopt, nullptr);
    drawFrames(run, state, QSize(176, 176));
}
BENCHMARK(BM_RingFrameQueueThree)->Unit(benchmark::kMicrosecond);

void BM_RingFrameSmartFullWithGlow(benchmark::State& run)
{
    FeedbackViewState state(10, std::nullopt, FeedbackStyle::smart, std::nullopt, nullptr);
    drawFrames(run, state, QSize(176, 176));
}
BENCHMARK(BM_RingFrameSmartFullWithGlow)->Unit(benchmark::kMicrosecond);

void BM_MessageFrameWithButton(benchmark::State& run)
{
    FeedbackViewState state(std::nullopt, QStringLiteral("Google Sheets is not connected"), FeedbackStyle::smart,
                            QStringLiteral("Connect Google Sheets"), nullptr);
    drawFrames(run, state, QSize(256, 176));
}
BENCHMARK(BM_MessageFrameWithButton)->Unit(benchmark::kMicrosecond);

// The launched delegate's tap handler, reached through the fake tap as the real one reaches it.
void BM_TapHandlesAKeyPress(benchmark::State& run)
{
    platform::fake::FakePlatform fakes;
    fakes.install();
    fakes.permissions->desktopAccess = true;
    // The launch's log lines stay out of the figures.
    platform::Log::setSink([](const QString&) {});
    AppDelegate delegate;
    delegate.launch();
    platform::InputEvent event;
    event.type = platform::InputEvent::Type::keyDown;
    event.key = Qt::Key_Q;
    for (auto _ : run)
        benchmark::DoNotOptimize(fakes.eventTap->deliver(event));
    delegate.shutDown();
    platform::Log::setSink({});
}
BENCHMARK(BM_TapHandlesAKeyPress)->Unit(benchmark::kNanosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::fake::FakePlatform fakes;
    fakes.install();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
