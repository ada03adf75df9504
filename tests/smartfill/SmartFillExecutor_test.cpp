#include "smartfill/SmartFillExecutor.h"

#include "app/paste/PasteManager.h"
#include "app/system/ScopedPermissions.h"
#include "platform/KeyCodes.h"
#include "smartfill/SmartFillExecutorError.h"
#include "support/KeyTimeline.h"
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

constexpr quint16 vKey = platform::KeyCode::v;
constexpr quint16 right = SmartFillExecutor::rightArrowKeyCode;
constexpr quint16 left = SmartFillExecutor::leftArrowKeyCode;
constexpr quint16 down = SmartFillExecutor::downArrowKeyCode;
constexpr quint16 up = SmartFillExecutor::upArrowKeyCode;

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

class SmartFillExecutorTest : public testing::Test {
protected:
    SmartFillExecutorTest()
    {
        // The paste panel had the keyboard; the user's clipboard holds text.
        fakes.windows->focused = app(1, QStringLiteral("vendrigal"));
        fakes.clipboard->copyFromOtherApplication(QStringLiteral("earlier"));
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
    testsupport::ScopedPermissions permissions{true, false};
    testsupport::LogCapture log;
    SmartFillExecutor executor{PasteManager::shared()};
};

// The timelines of the fills that type something: activation, 120 ms, then each paste (the clipboard
// write, Ctrl+V 40 ms later, 120 ms after its last key event) and arrow move (80 ms after its key up),
// and the clipboard given back at the end.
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
         concat({at(0ms, "activate Chromium"), at(120ms, "clipboard set A\t\t B "), ctrlKeyLines(160ms, vKey, to),
                 at(310ms, "clipboard clear"), at(310ms, "clipboard set earlier")})},
        {"a column goes in as one paste of line-feed-separated values",
         SmartFillMode::column,
         {item("Acme", "12"), item("Beta", ""), item("Core", "7")},
         concat({at(0ms, "activate Chromium"), at(120ms, "clipboard set 12\n\n7"), ctrlKeyLines(160ms, vKey, to),
                 at(310ms, "clipboard clear"), at(310ms, "clipboard set earlier")})},
        {"a cell pastes its first checked value",
         SmartFillMode::cell,
         {item("Price", "9", false), item("Price", "10")},
         concat({at(0ms, "activate Chromium"), at(120ms, "clipboard set 10"), ctrlKeyLines(160ms, vKey, to),
                 at(310ms, "clipboard clear"), at(310ms, "clipboard set earlier")})},
        {"a row with an unchecked value in the middle is typed cell by cell, stepping over it, and the "
         "selection comes back to the first cell",
         SmartFillMode::row,
         {item("Name", "A"), item("Phone", "555", false), item("City", "C")},
         concat({at(0ms, "activate Chromium"), at(120ms, "clipboard set A"), ctrlKeyLines(160ms, vKey, to),
                 keyLines(310ms, right, to), keyLines(400ms, right, to), at(490ms, "clipboard set C"),
                 ctrlKeyLines(530ms, vKey, to), keyLines(680ms, left, to), keyLines(770ms, left, to),
                 at(860ms, "clipboard clear"), at(860ms, "clipboard set earlier")})},
        {"a column steps down, and back up; an unchecked blank row is stepped over too, never cleared",
         SmartFillMode::column,
         {item("Acme", ""), item("Beta", " ", false), item("Core", "7")},
         concat({at(0ms, "activate Chromium"), at(120ms, "clipboard set "), ctrlKeyLines(160ms, vKey, to),
                 keyLines(310ms, down, to), keyLines(400ms, down, to), at(490ms, "clipboard set 7"),
                 ctrlKeyLines(530ms, vKey, to), keyLines(680ms, up, to), keyLines(770ms, up, to),
                 at(860ms, "clipboard clear"), at(860ms, "clipboard set earlier")})},
        {"unchecked rows after the last checked one are not even visited",
         SmartFillMode::row,
         {item("Name", "A", false), item("Phone", "5"), item("City", "", false), item("Zip", "9", false)},
         concat({at(0ms, "activate Chromium"), keyLines(120ms, right, to), at(210ms, "clipboard set 5"),
                 ctrlKeyLines(250ms, vKey, to), keyLines(400ms, left, to), at(490ms, "clipboard clear"),
                 at(490ms, "clipboard set earlier")})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::FakeEnvironment fresh;
        fresh.fakes.windows->focused = app(1, QStringLiteral("vendrigal"));
        fresh.fakes.clipboard->copyFromOtherApplication(QStringLiteral("earlier"));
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

TEST_F(SmartFillExecutorTest, AClipboardWithoutTextIsLeftEmpty)
{
    fakes.clipboard->copyFromOtherApplication(std::nullopt);
    fillToEnd(SmartFillMode::cell, {item("Price", "9")});
    EXPECT_EQ(fakes.clipboard->contents, std::nullopt);
    EXPECT_EQ(timeline().last(), "310 clipboard clear");
}

TEST_F(SmartFillExecutorTest, WithoutTheAccessibilityPermissionNothingIsTouched)
{
    permissions.set(false, false);
    auto filled = fillToEnd(SmartFillMode::row, {item("Name", "A")});
    auto moved = start(executor.advanceTargetAfterFill(SmartFillMode::row, sheet));
    ASSERT_TRUE(fakes.time->runUntilIdle());
    EXPECT_EQ(filled->errorKind(), Kind::accessibilityMissing);
    EXPECT_EQ(moved->errorKind(), Kind::accessibilityMissing);
    EXPECT_TRUE(fakes.recorder->events().isEmpty());
    EXPECT_EQ(fakes.clipboard->contents, QStringLiteral("earlier"));
    EXPECT_EQ(log.lines, QStringList({"Smart Fill blocked: Accessibility permission missing",
                                      "Smart Fill next blocked: Accessibility permission missing"}));
    EXPECT_EQ(SmartFillExecutorError(Kind::accessibilityMissing).description(),
              "Accessibility permission is required for Smart Fill.");
}

// Without a target application the keys go to whatever has the keyboard, and nothing is activated.
TEST_F(SmartFillExecutorTest, WithoutATargetTheKeysGoToTheFocusedWindow)
{
    fakes.windows->focused.reset();
    fillToEnd(SmartFillMode::row, {item("Name", "A"), item("City", "C")}, std::nullopt);
    EXPECT_EQ(timeline(), concat({at(120ms, "clipboard set A\tC"), ctrlKeyLines(160ms, vKey, "none"),
                                  at(310ms, "clipboard clear"), at(310ms, "clipboard set earlier")}));
}

TEST_F(SmartFillExecutorTest, ATargetThatNeverTakesTheKeyboardGetsNoKeys)
{
    fakes.windows->activationMovesFocus = false;
    auto run = fillToEnd(SmartFillMode::row, {item("Name", "A"), item("City", "C")});
    EXPECT_EQ(run->errorKind(), Kind::targetNotFocused);
    // The keyboard looks for the focus for half a second after Ctrl+V was asked for, then gives up.
    EXPECT_EQ(timeline(), QStringList({"0 activate Chromium", "120 clipboard set A\tC", "160 activate Chromium",
                                       "660 clipboard clear", "660 clipboard set earlier"}));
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
    EXPECT_EQ(timeline(), concat({at(0ms, "activate Chromium"), at(120ms, "clipboard set A"),
                                  ctrlKeyLines(160ms, vKey, "Chromium"), at(310ms, "clipboard clear"),
                                  at(310ms, "clipboard set earlier")}));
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
    EXPECT_EQ(timeline().filter("clipboard set"), QStringList({"120 clipboard set 9", "310 clipboard set earlier"}));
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
    fakes.keyboard->heldKeys = {platform::KeyCode::command};
    auto run = start(executor.advanceTargetAfterFill(SmartFillMode::row, sheet));
    ASSERT_TRUE(fakes.time->runUntilIdle());
    EXPECT_EQ(timeline(), concat({at(200ms, "release held 55"), keyLines(200ms, down, "Chromium")}));
}

TEST_F(SmartFillExecutorTest, TheMoveIsNotTypedIntoAWindowTheUserSwitchedTo)
{
    fakes.windows->focused = mail;
    auto run = start(executor.advanceTargetAfterFill(SmartFillMode::row, sheet));
    ASSERT_TRUE(fakes.time->runUntilIdle());
    EXPECT_EQ(run->errorKind(), Kind::targetNotFocused);
    EXPECT_TRUE(fakes.recorder->events().isEmpty());
}

} // namespace
