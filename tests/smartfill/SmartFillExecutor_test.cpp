#include "smartfill/SmartFillExecutor.h"

#include "paste/PasteManager.h"
#include "system/ScopedPermissions.h"
#include "smartfill/SmartFillExecutorError.h"
#include "support/KeyTimeline.h"
#include "support/PasteTarget.h"
#include "support/QtTestPrinters.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <memory>

using namespace std::chrono_literals;
using platform::RunningApp;
using testsupport::ctrlKeyLines;
using testsupport::keyLines;
using Kind = SmartFillExecutorError::Kind;

namespace {

constexpr Qt::Key vKey = Qt::Key_V;
constexpr Qt::Key right = Qt::Key_Right;
constexpr Qt::Key left = Qt::Key_Left;
constexpr Qt::Key down = Qt::Key_Down;
constexpr Qt::Key up = Qt::Key_Up;

PreviewItem item(const QString& label, const QString& value, bool isEnabled = true)
{
    PreviewItem made;
    made.id = QUuid::createUuid();
    made.label = label;
    made.value = value;
    made.isEnabled = isEnabled;
    return made;
}

RunningApp app(qint64 pid, const QString& wmClass)
{
    RunningApp made;
    made.pid = pid;
    made.window = quint32(0x500000 + pid);
    made.wmClass = wmClass;
    made.localizedName = wmClass;
    return made;
}

const RunningApp sheet = app(4242, QStringLiteral("Chromium"));
const RunningApp mail = app(77, QStringLiteral("Thunderbird"));

// How a task ended, once it has.
struct TaskRun {
    bool finished = false;
    std::exception_ptr error;

    std::optional<Kind> errorKind() const
    {
        if (!error)
            return std::nullopt;
        try {
            std::rethrow_exception(error);
        } catch (const SmartFillExecutorError& e) {
            return e.kind();
        } catch (...) {
        }
        return std::nullopt;
    }
};

QCoro::Task<> observe(QCoro::Task<> task, std::shared_ptr<TaskRun> run)
{
    try {
        co_await std::move(task);
    } catch (...) {
        run->error = std::current_exception();
    }
    run->finished = true;
}

QStringList concat(std::initializer_list<QStringList> parts)
{
    QStringList all;
    for (const QStringList& part : parts)
        all += part;
    return all;
}

QStringList at(std::chrono::milliseconds time, const QString& what)
{
    return {QString::number(time.count()) + u' ' + what};
}

// Ctrl+V to the target at `time`, read by it as it arrives.
QStringList pasteRead(std::chrono::milliseconds time, const QString& text, const QString& target = "Chromium")
{
    QStringList lines = ctrlKeyLines(time, vKey, target);
    lines.insert(2, QString::number((time + 10ms).count()) + QStringLiteral(" clipboard read ") + text);
    return lines;
}

class SmartFillExecutorTest : public testing::Test {
protected:
    SmartFillExecutorTest()
    {
        // The paste panel had the keyboard; the user's clipboard holds text.
        fakes.windows->focused = app(1, QStringLiteral("vendrigal"));
        fakes.clipboard->copyFromOtherApplication(QStringLiteral("earlier"));
        testsupport::readsClipboardOnPaste(fakes);
    }

    std::shared_ptr<TaskRun> start(QCoro::Task<> task)
    {
        auto run = std::make_shared<TaskRun>();
        observe(std::move(task), run);
        return run;
    }
    std::shared_ptr<TaskRun> fill(SmartFillMode mode, const QList<PreviewItem>& items,
                              const SmartFillExecutor::Target& target = sheet)
    {
        return start(executor.execute(mode, items, target));
    }
    // Runs a fill to its end.
    std::shared_ptr<TaskRun> fillToEnd(SmartFillMode mode, const QList<PreviewItem>& items,
                                   const SmartFillExecutor::Target& target = sheet)
    {
        auto run = fill(mode, items, target);
        EXPECT_TRUE(fakes.time->runUntilIdle());
        EXPECT_TRUE(run->finished);
        return run;
    }
    QStringList timeline() const { return testsupport::timelineLines(fakes.recorder->events()); }

    testsupport::FakeEnvironment env;
    platform::fake::FakePlatform& fakes = env.fakes;
    PermissionManager permissionManager;
    testsupport::ScopedPermissions permissions{permissionManager, true, false};
    testsupport::LogCapture log;
    PasteManager pasteManager{permissionManager};
    SmartFillExecutor executor{pasteManager, permissionManager};
};

// The timelines of the fills that type something: activation, 120 ms, then each paste (the clipboard
// write, Ctrl+V 40 ms later, 120 ms after its last key event) and arrow move (80 ms after its key up),
// no clipboard write within 500 ms of the last Ctrl+V, and the clipboard given back at the end.
TEST_F(SmartFillExecutorTest, TypesTheCheckedValuesWithTheirKeysAndWaits)
{
    const QString to = QStringLiteral("Chromium");
    const struct {
        const char* name;
        SmartFillMode mode;
        QList<PreviewItem> items;
        QStringList expected;
    } cases[] = {
        {"a row goes in as one paste of tab-separated values, blank as empty, spaces kept",
         SmartFillMode::row,
         {item("Name", "A"), item("Phone", "  "), item("City", " B ")},
         concat({at(0ms, "activate Chromium"), at(120ms, "clipboard set A\t\t B "), pasteRead(160ms, "A\t\t B "),
                 at(690ms, "clipboard restore text/plain")})},
        {"a column goes in as one paste of line-feed-separated values",
         SmartFillMode::column,
         {item("Acme", "12"), item("Beta", ""), item("Core", "7")},
         concat({at(0ms, "activate Chromium"), at(120ms, "clipboard set 12\n\n7"), pasteRead(160ms, "12\n\n7"),
                 at(690ms, "clipboard restore text/plain")})},
        {"a cell pastes its first checked value",
         SmartFillMode::cell,
         {item("Price", "9", false), item("Price", "10")},
         concat({at(0ms, "activate Chromium"), at(120ms, "clipboard set 10"), pasteRead(160ms, "10"),
                 at(690ms, "clipboard restore text/plain")})},
        {"a row with an unchecked value in the middle is typed cell by cell, stepping over it, and the "
         "selection comes back to the first cell",
         SmartFillMode::row,
         {item("Name", "A"), item("Phone", "555", false), item("City", "C")},
         concat({at(0ms, "activate Chromium"), at(120ms, "clipboard set A"), pasteRead(160ms, "A"),
                 keyLines(310ms, right, to), keyLines(400ms, right, to), at(690ms, "clipboard set C"),
                 pasteRead(730ms, "C"), keyLines(880ms, left, to), keyLines(970ms, left, to),
                 at(1260ms, "clipboard restore text/plain")})},
        {"a column steps down, and back up; an unchecked blank row is stepped over too, never cleared",
         SmartFillMode::column,
         {item("Acme", ""), item("Beta", " ", false), item("Core", "7")},
         concat({at(0ms, "activate Chromium"), at(120ms, "clipboard set "), pasteRead(160ms, ""),
                 keyLines(310ms, down, to), keyLines(400ms, down, to), at(690ms, "clipboard set 7"),
                 pasteRead(730ms, "7"), keyLines(880ms, up, to), keyLines(970ms, up, to),
                 at(1260ms, "clipboard restore text/plain")})},
        {"unchecked rows after the last checked one are not even visited",
         SmartFillMode::row,
         {item("Name", "A", false), item("Phone", "5"), item("City", "", false), item("Zip", "9", false)},
         concat({at(0ms, "activate Chromium"), keyLines(120ms, right, to), at(210ms, "clipboard set 5"),
                 pasteRead(250ms, "5"), keyLines(400ms, left, to), at(780ms, "clipboard restore text/plain")})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::FakeEnvironment fresh;
        fresh.fakes.windows->focused = app(1, QStringLiteral("vendrigal"));
        fresh.fakes.clipboard->copyFromOtherApplication(QStringLiteral("earlier"));
        testsupport::readsClipboardOnPaste(fresh.fakes);
        auto run = start(executor.execute(c.mode, c.items, sheet));
        ASSERT_TRUE(fresh.fakes.time->runUntilIdle());
        ASSERT_TRUE(run->finished);
        EXPECT_FALSE(run->error);
        EXPECT_EQ(testsupport::timelineLines(fresh.fakes.recorder->events()), c.expected);
        EXPECT_EQ(fresh.fakes.clipboard->contents, QStringLiteral("earlier"));
        EXPECT_FALSE(executor.isBusy());
    }
}

TEST_F(SmartFillExecutorTest, LogsEachStepOfACellByCellFill)
{
    fillToEnd(SmartFillMode::row, {item("Name", "A"), item("Phone", "555", false), item("City", "C"),
                                   item("Zip", "", false)});
    EXPECT_EQ(log.lines, QStringList({
                             "SmartFillExecutor started: mode=row, items=4, enabled=2",
                             "SmartFillExecutor batch disabled: unchecked items require safe skip fallback",
                             "SmartFillExecutor safe fallback started",
                             "Filling item 1/4: label=Name, enabled=true",
                             "Moving right",
                             "Skipping item 2/4: label=Phone, enabled=false",
                             "Moving right",
                             "Filling item 3/4: label=City, enabled=true",
                             "Skipping item 4/4: label=Zip, enabled=false",
                             "SmartFillExecutor returning to first cell: moves=2",
                             "SmartFillExecutor completed",
                         }));
}

TEST_F(SmartFillExecutorTest, LogsABatchAndACell)
{
    fillToEnd(SmartFillMode::column, {item("Acme", "1"), item("Beta", "2")});
    fillToEnd(SmartFillMode::cell, {item("Price", "9")});
    EXPECT_EQ(log.lines, QStringList({
                             "SmartFillExecutor started: mode=column, items=2, enabled=2",
                             "SmartFillExecutor batch fill: mode=column, values=2, separator=newline",
                             "SmartFillExecutor completed",
                             "SmartFillExecutor started: mode=cell, items=1, enabled=1",
                             "Filling item 1/1: label=Price, enabled=true",
                             "SmartFillExecutor completed",
                         }));
}

// With no checked row nothing is typed in any mode: the clipboard and the sheet are left alone.
TEST_F(SmartFillExecutorTest, NothingCheckedTouchesNothing)
{
    const struct {
        SmartFillMode mode;
        QList<PreviewItem> items;
    } cases[] = {
        {SmartFillMode::cell, {item("Price", "9", false)}},
        {SmartFillMode::column, {item("Acme", "", false), item("Beta", "", false)}},
        {SmartFillMode::row, {item("Name", "A", false)}},
        {SmartFillMode::row, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(rawValue(c.mode).toStdString());
        log.lines.clear();
        auto run = fillToEnd(c.mode, c.items);
        EXPECT_FALSE(run->error);
        EXPECT_EQ(fakes.recorder->events().size(), 0);
        EXPECT_EQ(fakes.clipboard->contents, QStringLiteral("earlier"));
        EXPECT_EQ(log.lines.last(), "SmartFillExecutor completed: nothing fillable");
    }
}

// Whatever the clipboard held comes back whole: an image or a file list as much as text.
TEST_F(SmartFillExecutorTest, TheUsersClipboardComesBackWhole)
{
    const QList<std::pair<QString, QByteArray>> image = {{"image/png", QByteArray("\x89PNG\r\n", 6)}};
    const QList<std::pair<QString, QByteArray>> files = {{"text/uri-list", "file:///tmp/a.txt\r\n"},
                                                         {"x-special/gnome-copied-files", "copy\nfile:///tmp/a.txt"}};
    const struct {
        const char* name;
        std::optional<QString> text;
        QList<std::pair<QString, QByteArray>> formats;
        QString restored;
    } cases[] = {
        {"an image", std::nullopt, image, "690 clipboard restore image/png"},
        {"a file list with its text", QStringLiteral("a.txt"), files,
         "690 clipboard restore text/plain, text/uri-list, x-special/gnome-copied-files"},
        {"nothing at all", std::nullopt, {}, "690 clipboard clear"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::FakeEnvironment fresh;
        platform::fake::FakePlatform& other = fresh.fakes;
        testsupport::readsClipboardOnPaste(other);
        other.clipboard->copyFromOtherApplication(c.text, c.formats);
        auto run = start(executor.execute(SmartFillMode::cell, {item("Price", "9")}, sheet));
        ASSERT_TRUE(other.time->runUntilIdle());
        EXPECT_EQ(testsupport::timelineLines(other.recorder->events()).last(), c.restored);
        EXPECT_EQ(other.clipboard->contents, c.text);
        EXPECT_EQ(other.clipboard->otherFormats, c.formats);
    }
}

// On X11 the sheet fetches the clipboard while it handles Ctrl+V: no write, neither the next value nor
// the user's clipboard, replaces a value before the sheet has read it (or a second has passed), nor
// within 500 ms of its Ctrl+V (a browser may paste from its own copy that late). The pauses of the fill
// are kept as the shortest waits.
TEST_F(SmartFillExecutorTest, NoValueIsReplacedBeforeTheSheetHasReadIt)
{
    const QString to = QStringLiteral("Chromium");
    const auto lateRead = [](std::chrono::milliseconds time, const QString& text) {
        return at(time, "clipboard read " + text);
    };
    const struct {
        const char* name;
        std::optional<std::chrono::milliseconds> readDelay;
        SmartFillMode mode;
        QList<PreviewItem> items;
        QStringList expected;
    } cases[] = {
        {"read 300 ms after Ctrl+V", 300ms, SmartFillMode::cell, {item("Price", "9")},
         concat({at(0ms, "activate Chromium"), at(120ms, "clipboard set 9"), ctrlKeyLines(160ms, vKey, to),
                 lateRead(470ms, "9"), at(690ms, "clipboard restore text/plain")})},
        {"each value of a cell-by-cell fill waits for the read of the one before", 400ms, SmartFillMode::row,
         {item("Name", "A"), item("Phone", "5", false), item("City", "C")},
         concat({at(0ms, "activate Chromium"), at(120ms, "clipboard set A"), ctrlKeyLines(160ms, vKey, to),
                 keyLines(310ms, right, to), keyLines(400ms, right, to), lateRead(570ms, "A"),
                 at(690ms, "clipboard set C"), ctrlKeyLines(730ms, vKey, to), keyLines(880ms, left, to),
                 keyLines(970ms, left, to), lateRead(1140ms, "C"), at(1260ms, "clipboard restore text/plain")})},
        {"never read: a second after the keys", std::nullopt, SmartFillMode::cell, {item("Price", "9")},
         concat({at(0ms, "activate Chromium"), at(120ms, "clipboard set 9"), ctrlKeyLines(160ms, vKey, to),
                 at(1190ms, "clipboard restore text/plain")})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::FakeEnvironment fresh;
        fresh.fakes.windows->focused = sheet;
        fresh.fakes.clipboard->copyFromOtherApplication(QStringLiteral("earlier"));
        if (c.readDelay)
            testsupport::readsClipboardOnPaste(fresh.fakes, *c.readDelay);
        auto run = start(executor.execute(c.mode, c.items, sheet));
        ASSERT_TRUE(fresh.fakes.time->runUntilIdle());
        ASSERT_TRUE(run->finished);
        EXPECT_FALSE(run->error);
        EXPECT_EQ(testsupport::timelineLines(fresh.fakes.recorder->events()), c.expected);
        EXPECT_EQ(fresh.fakes.clipboard->contents, QStringLiteral("earlier"));
    }
}

// A clipboard manager copies every new clipboard content at once; that read is not the sheet's.
TEST_F(SmartFillExecutorTest, AReadBeforeCtrlVIsNotTheSheets)
{
    fakes.windows->focused = sheet;
    testsupport::readsClipboardOnPaste(fakes, 300ms);
    fakes.time->after(125ms, [this] { fakes.clipboard->readByOtherApplication(); });
    fillToEnd(SmartFillMode::cell, {item("Price", "9")});
    EXPECT_EQ(timeline().filter("clipboard"), QStringList({"120 clipboard set 9", "125 clipboard read 9",
                                                           "470 clipboard read 9",
                                                           "690 clipboard restore text/plain"}));
}

TEST_F(SmartFillExecutorTest, WithoutDesktopAccessNothingIsTouched)
{
    permissions.set(false, false);
    auto filled = fillToEnd(SmartFillMode::row, {item("Name", "A")});
    auto moved = start(executor.advanceTargetAfterFill(SmartFillMode::row, sheet));
    ASSERT_TRUE(fakes.time->runUntilIdle());
    EXPECT_EQ(filled->errorKind(), Kind::desktopAccessMissing);
    EXPECT_EQ(moved->errorKind(), Kind::desktopAccessMissing);
    EXPECT_TRUE(fakes.recorder->events().isEmpty());
    EXPECT_EQ(fakes.clipboard->contents, QStringLiteral("earlier"));
    EXPECT_EQ(log.lines, QStringList({"Smart Fill blocked: X11 input access missing",
                                      "Smart Fill next blocked: X11 input access missing"}));
    EXPECT_EQ(SmartFillExecutorError(Kind::desktopAccessMissing).description(),
              "Accessibility permission is required for Smart Fill.");
}

// Without a target application the keys go to whatever has the keyboard, and nothing is activated.
TEST_F(SmartFillExecutorTest, WithoutATargetTheKeysGoToTheFocusedWindow)
{
    fakes.windows->focused.reset();
    fillToEnd(SmartFillMode::row, {item("Name", "A"), item("City", "C")}, std::nullopt);
    EXPECT_EQ(timeline(), concat({at(120ms, "clipboard set A\tC"), pasteRead(160ms, "A\tC", "none"),
                                  at(690ms, "clipboard restore text/plain")}));
}

TEST_F(SmartFillExecutorTest, ATargetThatNeverTakesTheKeyboardGetsNoKeys)
{
    fakes.windows->activationMovesFocus = false;
    auto run = fillToEnd(SmartFillMode::row, {item("Name", "A"), item("City", "C")});
    EXPECT_EQ(run->errorKind(), Kind::targetNotFocused);
    // The keyboard looks for the focus for half a second after Ctrl+V was asked for, then gives up; the
    // value written for it is kept from other writers for the clipboard's read limit.
    EXPECT_EQ(timeline(), QStringList({"0 activate Chromium", "120 clipboard set A\tC", "160 activate Chromium",
                                       "1120 clipboard restore text/plain"}));
    EXPECT_EQ(log.lines.last(), "SmartFillExecutor failed: The sheet's window does not have the keyboard focus.");
}

// A click into another window during a fill stops it: no key lands in that window, and the sheet is
// not activated again behind the user's back.
TEST_F(SmartFillExecutorTest, AFillStopsWhenTheKeyboardMovesToAnotherWindow)
{
    auto run = fill(SmartFillMode::row, {item("Name", "A"), item("Phone", "5", false), item("City", "C")});
    fakes.time->advance(250ms);
    fakes.windows->focused = mail;
    ASSERT_TRUE(fakes.time->runUntilIdle());
    EXPECT_EQ(run->errorKind(), Kind::targetNotFocused);
    EXPECT_EQ(timeline(), concat({at(0ms, "activate Chromium"), at(120ms, "clipboard set A"), pasteRead(160ms, "A"),
                                  at(690ms, "clipboard restore text/plain")}));
}

TEST_F(SmartFillExecutorTest, ASecondFillWhileOneRunsIsRefused)
{
    auto first = fill(SmartFillMode::cell, {item("Price", "9")});
    fakes.time->advance(100ms);
    auto second = fill(SmartFillMode::cell, {item("Price", "10")});
    auto move = start(executor.advanceTargetAfterFill(SmartFillMode::row, sheet));
    EXPECT_EQ(second->errorKind(), Kind::fillInProgress);
    EXPECT_EQ(move->errorKind(), Kind::fillInProgress);
    ASSERT_TRUE(fakes.time->runUntilIdle());
    EXPECT_FALSE(first->error);
    EXPECT_EQ(timeline().filter("clipboard "), QStringList({"120 clipboard set 9", "170 clipboard read 9",
                                                            "690 clipboard restore text/plain"}));
    EXPECT_TRUE(log.lines.contains("SmartFillExecutor refused: another fill is still typing"));
    EXPECT_FALSE(executor.isBusy());
}

TEST_F(SmartFillExecutorTest, TheMoveToTheNextRowOrColumn)
{
    const struct {
        SmartFillMode mode;
        QStringList expected;
        QString line;
        std::chrono::milliseconds end;
    } cases[] = {
        {SmartFillMode::cell, {}, "SmartFillExecutor next target skipped for cell mode", 200ms},
        {SmartFillMode::column, keyLines(200ms, right, "Chromium"), "SmartFillExecutor moving to next column", 710ms},
        {SmartFillMode::row, keyLines(200ms, down, "Chromium"), "SmartFillExecutor moving to next row", 710ms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(rawValue(c.mode).toStdString());
        testsupport::FakeEnvironment fresh;
        fresh.fakes.windows->focused = sheet;
        std::optional<std::chrono::milliseconds> endedAt;
        auto run = start(executor.advanceTargetAfterFill(c.mode, sheet));
        while (!run->finished && fresh.fakes.time->pendingCount() > 0)
            fresh.fakes.time->advance(10ms);
        ASSERT_TRUE(run->finished);
        EXPECT_FALSE(run->error);
        EXPECT_EQ(fresh.fakes.time->monotonic(), c.end);
        EXPECT_EQ(testsupport::timelineLines(fresh.fakes.recorder->events()), c.expected);
        EXPECT_EQ(log.lines.last(), c.line);
    }
}

// Ctrl+Return starts Fill & Next: the user may still hold Ctrl when the arrow key goes out.
TEST_F(SmartFillExecutorTest, KeysTheUserStillHoldsNeverJoinTheArrowKey)
{
    fakes.windows->focused = sheet;
    fakes.keyboard->heldKeys = {Qt::Key_Control};
    auto run = start(executor.advanceTargetAfterFill(SmartFillMode::row, sheet));
    ASSERT_TRUE(fakes.time->runUntilIdle());
    EXPECT_EQ(timeline(), concat({at(200ms, "release held Control_L"), keyLines(200ms, down, "Chromium")}));
}

TEST_F(SmartFillExecutorTest, TheMoveIsNotTypedIntoAWindowTheUserSwitchedTo)
{
    fakes.windows->focused = mail;
    auto run = start(executor.advanceTargetAfterFill(SmartFillMode::row, sheet));
    ASSERT_TRUE(fakes.time->runUntilIdle());
    EXPECT_EQ(run->errorKind(), Kind::targetNotFocused);
    EXPECT_TRUE(fakes.recorder->events().isEmpty());
}

// The target's names live on the heap, shared by its copies: a fill (pastes and arrow keys) or a move
// that let go of them once too often would free text the caller still holds.
TEST_F(SmartFillExecutorTest, TheTargetTheCallerHoldsStaysIntact)
{
    RunningApp target = sheet;
    target.wmClass = QString::fromLatin1("Chrom") + QString::fromLatin1("ium");
    const QString held = target.wmClass;
    fakes.windows->focused = target;
    ASSERT_FALSE(held.isDetached()) << "shared by the caller's copies";

    auto filled = fill(SmartFillMode::row, {item("Name", "Ann"), item("Email", "kept", false), item("Phone", "555")},
                       target);
    ASSERT_TRUE(fakes.time->runUntilIdle());
    EXPECT_TRUE(filled->finished);
    EXPECT_FALSE(held.isDetached()) << "after the fill";
    auto moved = start(executor.advanceTargetAfterFill(SmartFillMode::row, target));
    ASSERT_TRUE(fakes.time->runUntilIdle());
    EXPECT_TRUE(moved->finished);
    fakes.windows->focused.reset();
    EXPECT_FALSE(held.isDetached()) << "the target's copy still shares the text";
    EXPECT_EQ(target.wmClass, QStringLiteral("Chromium"));
}

} // namespace
