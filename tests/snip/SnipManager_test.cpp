// A snip from the shortcut to the delivered text, with the capture tool and the recogniser played by
// fakes, and the session table with real child processes standing in for the capture tool.
#include "snip/SnipManager.h"

#include "hud/FeedbackWindow.h"
#include "hud/HudPresenter.h"
#include "hud/HudText.h"
#include "stores/HistoryManager.h"
#include "system/PermissionManager.h"
#include "system/ScopedPermissions.h"
#include "platform/capture/ToolRegionCapture.h"
#include "sources/SmartSourceFetchCache.h"
#include "sources/SmartSourceManager.h"
#include "support/QtTestPrinters.h"
#include "support/TestEnvironment.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/stat.h>

using namespace std::chrono_literals;
using platform::TextObservation;

namespace {

// Encodes a plain white image in memory. The buffer writes straight into bytes, which the fake
// capture tool can then leave behind as its output file.
QByteArray png(const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// One clear line across the image, as the recogniser reports it.
QList<TextObservation> line(const QString& text, float confidence = 0.95f)
{
    // One observation with a single candidate, in a box that spans 90 percent of the width.
    return {TextObservation{{{text, confidence}}, QRectF(0.05, 0.4, 0.9, 0.2)}};
}

// Wires a real SnipManager to a real history, source list and HUD, with fakes beneath them for the
// platform. A test calls start(), lets the fake tool finish with a status and bytes, and then runs
// the main loop until the HUD or the history shows the outcome.
class SnipManagerTest : public ::testing::Test {
protected:
    SnipManagerTest()
    {
        snips.setHud(&hud);
        // The count on the HUD comes from the history's signal, so a shown "1" in a queue test
        // means that an item was really added.
        QObject::connect(&history, &HistoryManager::added, &hud,
                         [this](int count, QScreen* screen) { hud.showFeedback(count, std::nullopt, screen); });
        sources.clear();
        // The text is looked up when the recogniser runs, not here, so a test can change
        // recognisedText at any point before the capture finishes.
        recognizer().reader = [this](const QImage&, const platform::TextRecognitionOptions&) {
            return std::optional(line(recognisedText));
        };
    }
    ~SnipManagerTest() override
    {
        // Ends a snip that a failed test left running while all the members are still alive.
        snips.cancel();
        hud.close();
    }

    platform::fake::FakePlatform& fakes() { return environment.fakes; }
    platform::fake::FakeRegionCapture& capture() { return *environment.fakes.regionCapture; }
    platform::fake::FakeTextRecognizer& recognizer() { return *environment.fakes.textRecognizer; }

    // Runs the main loop (and fake time) until the condition holds; false after 10 s without it.
    bool settleUntil(const std::function<bool()>& condition)
    {
        return QTest::qWaitFor(
            [&] {
                // Advancing by 0 ms gives the fake clock a turn without moving it, so waiting here
                // never brings on a message that is due only after a delay. The limit of 10 s is
                // real time.
                fakes().time->advance(0ms);
                return condition();
            },
            10000);
    }
    // Lets every piece of work already begun finish: the image loads, the recognitions, the main loop's
    // queued calls (the resumption of waiting snips) and the HUD's turn of fake time.
    void drain()
    {
        // The order follows the work: pool jobs first, then the recognition, which does not use
        // this pool, and last what both have queued for the main loop.
        QThreadPool::globalInstance()->waitForDone(10000);
        EXPECT_TRUE(QTest::qWaitFor([this] { return !snips.isRecognizing(); }, 10000));
        // A handled event may queue another one, so a single round could stop halfway through a
        // chain of calls.
        for (int round = 0; round < 5; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            fakes().time->advance(0ms);
        }
    }
    // The HUD's message, or its count as text, while it shows.
    std::optional<QString> shown() const { return testsupport::hudText(hud); }
    bool captureFolderIsEmpty()
    {
        // Hidden entries are listed too, so a leftover dot file counts. A folder that does not
        // exist also lists as empty.
        return QDir(snips.captureDirectory()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty();
    }
    // A snip whose capture gives an image; returns once its text is delivered or reported.
    void snip(SnipDestination destination, const QString& text)
    {
        recognisedText = text;
        snips.start(destination);
        capture().finish(0, png(QSize(200, 60)));
        // The wait ends as soon as the HUD shows anything. A test that calls this twice must close
        // the HUD in between, or the first message ends the second wait at once. A failed
        // assertion here leaves only this helper, not the calling test.
        ASSERT_TRUE(settleUntil([this] { return shown().has_value(); }));
    }
    // Only a snip that was cancelled or had no screen logs this line; tests use it to tell such an
    // end from a normal one, a failed capture or a new snip taking over.
    QStringList invalidations() const { return log.lines.filter(QStringLiteral("[SnipManager] Invalidating session ")); }

    // Members are built from here downwards and destroyed in reverse. The manager is declared
    // after the history, sources, cache and HUD that it works with, so it goes before them; keep
    // it there when adding members.
    testsupport::FakeEnvironment environment;
    testsupport::ScopedConfigDir config;
    testsupport::LogCapture log;
    PermissionManager permissionManager;
    testsupport::ScopedPermissions permissions{permissionManager, true, false};
    HistoryManager history;
    SmartSourceManager sources;
    // No page is downloaded: a captured address keeps its placeholder.
    SmartSourceFetchCache fetchCache{[](QUrl) -> QCoro::Task<std::optional<SmartSource>> { co_return std::nullopt; }};
    // The sources a title was asked for.
    QList<QUuid> titleRequests;
    HudPresenter hud{permissionManager};
    SnipManager snips{history, {sources, fetchCache, [this](const QUuid& id) { titleRequests.append(id); }},
                      permissionManager};
    QString recognisedText = QStringLiteral("Hello from the snip");
};

TEST_F(SnipManagerTest, ASnipPutsTheRecognisedTextFirstInTheQueue)
{
    QList<bool> snipping;
    // Every change is recorded, so the comparison with true, false below also fails on a repeated
    // or missing signal.
    QObject::connect(&snips, &SnipManager::snippingChanged, [&snipping](bool value) { snipping.append(value); });
    snips.start(SnipDestination::queue);
    EXPECT_TRUE(snips.isSnipping());
    ASSERT_EQ(capture().runs.size(), 1);
    const QString outputPath = capture().latest()->outputPath;
    EXPECT_EQ(QFileInfo(outputPath).absolutePath(), snips.captureDirectory());
    EXPECT_TRUE(QFileInfo(outputPath).fileName().startsWith("vendrigal-snip-"));
    EXPECT_TRUE(outputPath.endsWith(".png"));
    struct stat folder {};
    ASSERT_EQ(::stat(QFile::encodeName(snips.captureDirectory()).constData(), &folder), 0);
    // The mask keeps the permission bits and drops the file type, which st_mode also holds. 0700
    // lets only the owner in.
    EXPECT_EQ(folder.st_mode & 0777, 0700u) << "the capture folder is private";

    capture().finish(0, png(QSize(200, 60)));
    ASSERT_TRUE(settleUntil([this] { return shown() == "1"; }));
    EXPECT_EQ(history.items(), QStringList{"Hello from the snip"});
    EXPECT_FALSE(snips.isSnipping());
    EXPECT_EQ(snipping, QList<bool>({true, false}));
    EXPECT_TRUE(captureFolderIsEmpty());
    // The PNG was made from an RGB32 image, so the manager must convert it before the recogniser
    // gets it, at an unchanged size.
    EXPECT_EQ(recognizer().images().first().format(), QImage::Format_RGBA8888_Premultiplied);
    EXPECT_EQ(recognizer().images().first().size(), QSize(200, 60));
    EXPECT_TRUE(invalidations().isEmpty());
}

TEST_F(SnipManagerTest, StartDoesNothingWhileCapturingOrNotOperational)
{
    snips.start(SnipDestination::queue);
    const QUuid id = snips.sessionID();
    // The other destination makes no difference: a start during a capture is ignored as a whole.
    snips.start(SnipDestination::smartSource);
    EXPECT_EQ(capture().runs.size(), 1) << "no second tool";
    EXPECT_EQ(snips.sessionID(), id) << "no new session";
    snips.cancel();

    // The capture was cancelled just before, so the missing permission is the only thing left that
    // can refuse this start.
    permissions.set(false, false);
    snips.start(SnipDestination::queue);
    EXPECT_FALSE(snips.isSnipping());
    EXPECT_EQ(capture().runs.size(), 1);
}

TEST_F(SnipManagerTest, WithoutAnyScreenTheSnipEndsAtOnce)
{
    // Both the list and the index of the main screen are emptied, so neither can supply a screen.
    fakes().screens->list.clear();
    fakes().screens->mainIndex.reset();
    snips.start(SnipDestination::queue);
    EXPECT_FALSE(snips.isSnipping());
    EXPECT_TRUE(capture().runs.isEmpty());
    // The session had already begun when no screen was found, so it is logged as invalidated
    // although no tool was prepared.
    EXPECT_EQ(invalidations().size(), 1);
}

TEST_F(SnipManagerTest, CancelDuringTheCaptureEndsTheToolAndShowsNothing)
{
    snips.start(SnipDestination::queue);
    // The id must be read before the cancel, which renews it; the log line names the old session.
    const QUuid id = snips.sessionID();
    snips.cancel();
    EXPECT_EQ(invalidations(), QStringList{"[SnipManager] Invalidating session " + id.toString(QUuid::WithoutBraces).toUpper()});
    EXPECT_FALSE(snips.isSnipping());
    EXPECT_NE(snips.sessionID(), id);
    EXPECT_TRUE(capture().latest()->terminated);
    // The fake's exit handler is emptied once the exit has been passed on, so this waits for the
    // snip to take notice of the ended tool.
    ASSERT_TRUE(settleUntil([this] { return !capture().latest()->onExit; })) << "the tool's exit was taken";
    drain();
    // A message that was only delayed would be due by now, so the checks below also cover a late
    // one.
    fakes().time->advance(2s);
    EXPECT_FALSE(shown());
    EXPECT_TRUE(history.items().isEmpty());
    EXPECT_TRUE(captureFolderIsEmpty());
}

TEST_F(SnipManagerTest, AManagerDestroyedWhileTheToolRunsEndsItsSnipAtOnce)
{
    // A manager of its own, apart from the fixture's, so that it can be destroyed in the middle of
    // the test.
    auto manager = std::make_unique<SnipManager>(
        history, SmartSourceServices{sources, fetchCache, [](const QUuid&) {}}, permissionManager);
    manager->start(SnipDestination::queue);
    ASSERT_EQ(capture().runs.size(), 1);
    ASSERT_TRUE(capture().latest()->onExit) << "the tool runs";

    manager.reset();

    // Checked straight after the reset, with no event processed in between; otherwise a clean-up
    // that was merely queued would pass as well.
    EXPECT_FALSE(capture().latest()->onExit) << "the snip ended without a turn of the main loop, and its tool with it";
    // The tool finishes after its manager is gone. Its image must lead nowhere, which the empty
    // history confirms after the drain.
    capture().finish(0, png(QSize(20, 20)));
    drain();
    EXPECT_TRUE(history.items().isEmpty());
}

TEST_F(SnipManagerTest, ACancelWhileTheToolIsPreparedNeverStartsIt)
{
    // The hook runs while start() is still preparing the tool, so the cancel comes from inside
    // that call. start() must therefore check again, before it launches the tool, that its session
    // is still the current one.
    capture().onPrepare = [this] { snips.cancel(); };
    snips.start(SnipDestination::queue);
    // The run is recorded at preparation, so it exists here although the tool was never started.
    ASSERT_EQ(capture().runs.size(), 1);
    EXPECT_FALSE(capture().latest()->started) << "a cancelled snip leaves no tool on screen";
    EXPECT_FALSE(snips.isSnipping());
    EXPECT_TRUE(captureFolderIsEmpty());
}

TEST_F(SnipManagerTest, CaptureOutcomes)
{
    struct Case {
        const char* name;
        int status;
        std::optional<QByteArray> file;
        std::optional<QString> message;
    };
    // A status other than 0 ends the snip silently, even when a good image was written. With
    // status 0 a missing or unusable image brings the message. In the file column std::nullopt
    // writes no file, while an empty QByteArray stands for a file without content.
    const Case cases[] = {
        {"cancelled in the tool", 1, std::nullopt, std::nullopt},
        {"cancelled in the tool after writing", 1, png(QSize(20, 20)), std::nullopt},
        {"no file", 0, std::nullopt, QStringLiteral("No text detected")},
        {"an empty file", 0, QByteArray(), QStringLiteral("No text detected")},
        {"bytes that are no image", 0, QByteArray("not an image"), QStringLiteral("No text detected")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the message of the case before, which would otherwise still be showing in a case
        // that expects none.
        hud.close();
        snips.start(SnipDestination::queue);
        const QUuid id = snips.sessionID();
        capture().finish(c.status, c.file);
        ASSERT_TRUE(settleUntil([this] { return !snips.isSnipping(); }));
        // The capture can end before its message is on the HUD, so the HUD gets one more turn
        // before the check.
        fakes().time->advance(0ms);
        EXPECT_EQ(shown(), c.message);
        EXPECT_NE(snips.sessionID(), id) << "the reset renews the session";
        EXPECT_TRUE(captureFolderIsEmpty());
        EXPECT_TRUE(history.items().isEmpty());
    }
    EXPECT_TRUE(invalidations().isEmpty()) << "a failed capture is no cancel";
}

TEST_F(SnipManagerTest, AToolThatCannotStartShowsNoTextDetected)
{
    snips.start(SnipDestination::queue);
    // The launch fails only after start() has returned, and it ends in the same message as a
    // capture without an image.
    capture().failLaunch(QStringLiteral("no such program"));
    ASSERT_TRUE(settleUntil([this] { return shown() == "No text detected"; }));
    EXPECT_FALSE(snips.isSnipping());
    EXPECT_TRUE(captureFolderIsEmpty());
}

TEST_F(SnipManagerTest, AnImageWithoutTextShowsNoTextDetected)
{
    recognizer().reader = [](const QImage&, const platform::TextRecognitionOptions&) {
        // The optional holds a list, only an empty one: the recognition ran and found nothing.
        return std::optional(QList<TextObservation>());
    };
    snips.start(SnipDestination::queue);
    capture().finish(0, png(QSize(200, 60)));
    ASSERT_TRUE(settleUntil([this] { return shown() == "No text detected"; }));
    EXPECT_TRUE(history.items().isEmpty());
}

TEST_F(SnipManagerTest, ANewSnipSupersedesTheRecognitionOfTheLastOne)
{
    // Keeps the fake inside its first read until it is told to stop, so the second snip is sure to
    // arrive while the first is being read.
    recognizer().runUntilStopped = true;
    snips.start(SnipDestination::queue);
    capture().finish(0, png(QSize(200, 60)));
    ASSERT_TRUE(settleUntil([this] { return recognizer().busy.load(); })) << "the first snip is being read";
    EXPECT_FALSE(snips.isSnipping()) << "recognising, no longer capturing";
    EXPECT_TRUE(snips.isRecognizing());
    // The recogniser is busy at this moment, so a count of 0 shows that its work runs outside the
    // global pool.
    EXPECT_EQ(QThreadPool::globalInstance()->activeThreadCount(), 0) << "Qt's shared pool stays free for Qt";

    snips.start(SnipDestination::queue);
    // The start alone must stop the old read; the second capture has not finished yet.
    ASSERT_TRUE(settleUntil([this] { return !recognizer().busy.load(); })) << "stopped inside its pass";
    // Switched off only after the first read has stopped and before the second capture finishes,
    // so that the second read can end by itself.
    recognizer().runUntilStopped = false;
    recognisedText = QStringLiteral("The second snip");
    capture().finish(0, png(QSize(200, 60)));
    ASSERT_TRUE(settleUntil([this] { return !history.items().isEmpty(); }));
    // The second text is already there; the drain gives a late first text its chance to arrive and
    // fail the comparison.
    drain();
    EXPECT_EQ(history.items(), QStringList{"The second snip"}) << "the first snip's text never arrives";
    EXPECT_TRUE(invalidations().isEmpty());
}

TEST_F(SnipManagerTest, ACancelDuringTheRecognitionDropsTheText)
{
    recognizer().runUntilStopped = true;
    snips.start(SnipDestination::queue);
    capture().finish(0, png(QSize(200, 60)));
    ASSERT_TRUE(settleUntil([this] { return recognizer().busy.load(); }));
    snips.cancel();
    ASSERT_TRUE(settleUntil([this] { return !recognizer().busy.load(); }));
    drain();
    // Covers the message for long reads as well, which would be due after one second if the cancel
    // had left its timer running.
    fakes().time->advance(2s);
    EXPECT_FALSE(shown());
    EXPECT_TRUE(history.items().isEmpty());
}

TEST_F(SnipManagerTest, ALongReadShowsItIsReadingUntilItsOutcomeReplacesIt)
{
    enum class End { text, noText, cancel, superseded };
    // The reader holds each read open until the test releases it, so the message for long reads
    // appears first and the outcome in the last column must then replace it. Without a value the
    // HUD must be empty.
    const struct {
        const char* name;
        End end;
        std::optional<QString> shownAfter;
    } cases[] = {
        {"the text arrives", End::text, QStringLiteral("1")},
        {"nothing is read", End::noText, QStringLiteral("No text detected")},
        {"the snip is cancelled", End::cancel, std::nullopt},
        {"a new snip starts", End::superseded, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hud.close();
        history.clear();
        // Set on the main thread and read on the recogniser's thread, hence atomic. The reader
        // holds it by reference, so its read has to end within this turn of the loop, which the
        // drain below waits for.
        std::atomic<bool> release = false;
        recognizer().reader = [&](const QImage&, const platform::TextRecognitionOptions&) {
            // Bounds the spinning loop in case release is never set.
            const QDeadlineTimer deadline(10s);
            while (!release && !deadline.hasExpired())
                QThread::yieldCurrentThread();
            return std::optional(c.end == End::noText ? QList<TextObservation>() : line(QStringLiteral("A slow read")));
        };
        // The recorded calls add up over the cases, so a new one is recognised by comparing with
        // the count from before.
        const qsizetype callsBefore = recognizer().calls().size();
        // The case without text goes to the smart destination, so the style of the reading message
        // is checked for both destinations.
        snips.start(c.end == End::noText ? SnipDestination::smartSource : SnipDestination::queue);
        capture().finish(0, png(QSize(200, 60)));
        // The clock may move only once the read has begun, or the second would be counted from the
        // wrong point.
        ASSERT_TRUE(settleUntil([&] { return recognizer().calls().size() > callsBefore; }));
        // 999 ms and then 1 ms pin the delay to exactly one second: nothing just before it, the
        // message right at it.
        fakes().time->advance(999ms);
        QCoreApplication::processEvents();
        EXPECT_FALSE(shown()) << "nothing within the first second";
        fakes().time->advance(1ms);
        ASSERT_TRUE(settleUntil([this] { return shown() == QStringLiteral("Reading text…"); }));
        EXPECT_EQ(hud.window()->state.style(), c.end == End::noText ? FeedbackStyle::smart : FeedbackStyle::queue);
        if (c.end == End::cancel)
            snips.cancel();
        if (c.end == End::superseded)
            snips.start(SnipDestination::queue);
        release = true;
        drain();
        ASSERT_TRUE(settleUntil([&] { return shown() == c.shownAfter; }));
        fakes().time->advance(1s);
        // The second snip is still waiting for its capture. Cancelling it here ends it without a
        // text, so the history stays empty.
        if (c.end == End::superseded)
            snips.cancel();
        drain();
        EXPECT_EQ(history.items().size(), c.end == End::text ? 1 : 0);
    }
}

TEST_F(SnipManagerTest, AQuickReadShowsOnlyItsOutcome)
{
    snip(SnipDestination::queue, QStringLiteral("Quick"));
    EXPECT_EQ(shown(), "1");
    // The outcome came first, so the second that now passes must not bring up the reading message
    // after it. Whether the count is still showing does not matter.
    fakes().time->advance(1s);
    drain();
    EXPECT_NE(shown(), QStringLiteral("Reading text…"));
}

TEST_F(SnipManagerTest, QueueDeliveryOfTheNewestTextAddsNothing)
{
    snip(SnipDestination::queue, QStringLiteral("Same text"));
    hud.close();
    recognizer().reader = [](const QImage&, const platform::TextRecognitionOptions&) {
        return std::optional(line(QStringLiteral("Same text")));
    };
    // The helper snip() cannot be used for this one: it waits for the HUD to show something, and
    // here nothing should appear.
    snips.start(SnipDestination::queue);
    capture().finish(0, png(QSize(200, 60)));
    // The end of the capture alone is not enough, since the read comes after it; the drain then
    // waits for that read to end.
    ASSERT_TRUE(settleUntil([this] { return !snips.isSnipping() && recognizer().calls().size() >= 2; }));
    drain();
    EXPECT_EQ(history.items(), QStringList{"Same text"});
    EXPECT_FALSE(shown()) << "an unchanged queue shows no count";
}

TEST_F(SnipManagerTest, SmartCaptureOfATextAddsATextSource)
{
    // The 200 characters tell the two fields apart: rawText keeps them all, while the preview is
    // cut to 180 and ends in an ellipsis, 181 characters in all.
    const QString longLine = QString(200, u'a');
    snip(SnipDestination::smartSource, longLine);
    ASSERT_EQ(sources.sources.size(), 1);
    const SmartSource& source = sources.sources.first();
    EXPECT_EQ(source.type, SmartSourceType::text);
    EXPECT_EQ(source.rawText, longLine);
    EXPECT_EQ(source.preview, QString(180, u'a') + QChar(0x2026));
    EXPECT_EQ(shown(), "1");
    EXPECT_EQ(hud.window()->state.style(), FeedbackStyle::smart);
    EXPECT_EQ(log.count("[SnipSmartCapture] Added SmartSource. Total count: 1"), 1);
    EXPECT_TRUE(fakes().recorder->descriptions().filter("beep").isEmpty());
    // The title is asked for once, and for the very source that was added.
    EXPECT_EQ(titleRequests, QList<QUuid>{source.id});
}

TEST_F(SnipManagerTest, SmartCaptureOfALoneAddressStoresAPlaceholder)
{
    snip(SnipDestination::smartSource, QStringLiteral("Docs: https://www.example.com/guide"));
    ASSERT_EQ(sources.sources.size(), 1);
    const SmartSource& source = sources.sources.first();
    EXPECT_EQ(source.type, SmartSourceType::url);
    EXPECT_EQ(source.title, "example.com");
    EXPECT_EQ(source.sourceURL, "https://www.example.com/guide");
    EXPECT_EQ(shown(), "1");
    EXPECT_EQ(hud.window()->state.style(), FeedbackStyle::smart);
    EXPECT_EQ(log.count("[SnipSmartCapture] Captured URL, saving placeholder and fetching content in background..."), 1);
    // The fixture's cache fetches nothing, so the background fetch ends in failure. The test waits
    // for that log line, because only then does the unchanged placeholder below prove that a
    // failed fetch keeps it.
    ASSERT_TRUE(settleUntil([this] {
        return log.count("[SnipSmartCapture] Background URL fetch failed; placeholder URL source was kept.") == 1;
    }));
    EXPECT_EQ(sources.sources.first().rawText,
              "Source URL: https://www.example.com/guide\n\nURL content has not been fetched yet.");
    EXPECT_TRUE(titleRequests.isEmpty()) << "a placeholder without its page keeps the host as its title";
}

TEST_F(SnipManagerTest, SmartCaptureOfAStoredTextSaysNoSmartSourceWithABeep)
{
    snip(SnipDestination::smartSource, QStringLiteral("Already stored text"));
    hud.close();
    // Forgets what the first snip recorded, so the one beep counted below belongs to the second.
    fakes().recorder->clear();
    snip(SnipDestination::smartSource, QStringLiteral("Already stored text"));
    EXPECT_EQ(shown(), "No Smart Source");
    EXPECT_EQ(hud.window()->state.style(), FeedbackStyle::smart);
    EXPECT_EQ(fakes().recorder->descriptions().filter("beep").size(), 1);
    EXPECT_EQ(sources.sources.size(), 1);
    // The count is still 1, so the second capture logged no further addition.
    EXPECT_EQ(log.count("[SnipSmartCapture] Added SmartSource. Total count: 1"), 1);
}

// The capture tool as a child process: a script standing in for the desktop's tool.
class SnipToolTest : public SnipManagerTest {
protected:
    SnipToolTest() { image = folder.filePath("captured.png"); }
    // The tests put another capture tool into the shared platform object. The fake goes back
    // before the base class takes the environment down.
    ~SnipToolTest() override { platform::Platform::current().regionCapture = fakes().regionCapture; }

    void useTool(const QString& body)
    {
        // Each call writes a new file, tool-1.sh, then tool-2.sh and so on, so a script that was
        // started earlier is never rewritten.
        const QString path = folder.filePath(QStringLiteral("tool-%1.sh").arg(++tools));
        QFile script(path);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n" + body.toUtf8() + "\n");
        // Closing writes out the buffered text. Linux also refuses to run a program file that is
        // still open for writing.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        useProgram(path);
    }
    void useProgram(const QString& program)
    {
        // The program gets no arguments of its own, so the output path arrives in the scripts as
        // $1.
        platform::Platform::current().regionCapture = std::make_shared<platform::ToolRegionCapture>(program, QStringList());
    }

    QTemporaryDir folder;
    QString image;
    int tools = 0;
};

TEST_F(SnipToolTest, SessionTableWithToolsThatEndInEveryWay)
{
    QFile fixture(image);
    ASSERT_TRUE(fixture.open(QIODevice::WriteOnly));
    fixture.write(png(QSize(240, 80)));
    fixture.close();

    struct Case {
        const char* name;
        QString tool;
        std::optional<QString> message;
        QStringList queue;
    };
    // The fixture's path goes into single quotes, while $1 is left in double quotes for the shell
    // to expand. In the last case $$ is the script's own process id, so it kills itself, and this
    // is treated like a cancel: no message and nothing in the queue.
    const Case cases[] = {
        {"an image", QStringLiteral("cp '%1' \"$1\"").arg(image), QStringLiteral("1"), {"Hello from the snip"}},
        {"cancelled", QStringLiteral("exit 1"), std::nullopt, {}},
        {"cancelled after writing", QStringLiteral("cp '%1' \"$1\"; exit 1").arg(image), std::nullopt, {}},
        {"an empty file", QStringLiteral(": > \"$1\""), QStringLiteral("No text detected"), {}},
        {"bytes that are no image", QStringLiteral("printf 'no image' > \"$1\""), QStringLiteral("No text detected"), {}},
        {"killed by a signal", QStringLiteral("kill -9 $$"), std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        history.clear();
        hud.close();
        useTool(c.tool);
        snips.start(SnipDestination::queue);
        // An expected message is part of the condition because the capture ends before the image
        // has been read. The silent cases wait for the end of the capture, and the drain after it
        // gives an unwanted message time to show.
        ASSERT_TRUE(settleUntil([&] {
            return !snips.isSnipping() && (c.message ? shown() == c.message : !snips.captureDirectory().isEmpty());
        }));
        drain();
        EXPECT_EQ(shown(), c.message);
        EXPECT_EQ(history.items(), c.queue);
        EXPECT_TRUE(captureFolderIsEmpty());
    }
}

TEST_F(SnipToolTest, AMissingToolShowsNoTextDetected)
{
    // The temporary folder has no file of this name, so here a real process fails to start, where
    // the earlier test used the fake's failure.
    useProgram(folder.filePath("no-such-tool"));
    snips.start(SnipDestination::queue);
    ASSERT_TRUE(settleUntil([this] { return shown() == "No text detected"; }));
    EXPECT_FALSE(snips.isSnipping());
    EXPECT_TRUE(captureFolderIsEmpty());
}

TEST_F(SnipToolTest, AToolThatHangsIsEndedByTheCancel)
{
    const QString pidFile = folder.filePath("tool.pid");
    // exec replaces the shell with sleep under the same process id, so the id in the file is that
    // of the hanging program. Without exec, sleep would be a child of the shell and could outlive
    // it.
    useTool(QStringLiteral("echo $$ > '%1'; exec sleep 60").arg(pidFile));
    snips.start(SnipDestination::queue);
    // The redirection creates the file before echo has written to it, so the test waits for
    // content and not just for the file.
    ASSERT_TRUE(settleUntil([&] { return QFileInfo(pidFile).size() > 0; }));
    QFile pidText(pidFile);
    ASSERT_TRUE(pidText.open(QIODevice::ReadOnly));
    const pid_t pid = pid_t(pidText.readAll().trimmed().toInt());
    // An id of 0 would make the kill() below ask about the test's own process group.
    ASSERT_GT(pid, 0);

    snips.cancel();
    EXPECT_FALSE(snips.isSnipping());
    // Signal 0 is not delivered; it only asks whether the process exists. An ended child counts as
    // existing until its parent has collected it, so this also waits for that.
    EXPECT_TRUE(settleUntil([pid] { return ::kill(pid, 0) != 0; })) << "the tool is gone";
    drain();
    EXPECT_FALSE(shown());
    EXPECT_TRUE(captureFolderIsEmpty());
}

} // namespace
