/*
 * Checks the pure functions that stand between a sheet context and the requests of a preview. They
 * decide whether a context can serve a mode at all, which labels its rows will have, how one
 * request is split into requests for a single field, and which stored source comes next. Each gets
 * all it needs as arguments, the time included, so the tests run on tables of cases without a
 * session or a clock.
 */
#include "panel/session/SmartFillPreviewRequests.h"

#include "panel/PanelFixtures.h"
#include "support/QtTestPrinters.h"

#include <gtest/gtest.h>

using panelfixtures::source;
namespace Requests = SmartFillPreviewRequests;

namespace {

// Takes just the parts that the checks depend on; application name, row and column are the same
// for every case.
SmartFillTargetContext context(std::optional<QString> activeCell, std::optional<QString> field, QStringList headers)
{
    SmartFillTargetContext made;
    made.appName = "Google Sheets";
    made.activeCell = std::move(activeCell);
    made.activeRow = 7;
    made.activeColumn = 3;
    made.fieldName = std::move(field);
    made.neighboringHeaders = std::move(headers);
    return made;
}

} // namespace

TEST(SmartFillPreviewRequests, ExpectedLabelsPerMode)
{
    // Three sources make the column case tell: one field name gives three labels, one for each
    // source, while the other modes ignore this count.
    const QList<SmartSource> three = {source("a"), source("b"), source("c")};
    struct Case {
        const char* name;
        SmartFillMode mode;
        std::optional<SmartFillTargetContext> context;
        QStringList labels;
    };
    // An empty list is the answer whenever the mode lacks what it needs. A row lives on its
    // headers, so a missing field name does no harm there; a cell or column lives on the field, so
    // the header "Name" cannot stand in for it.
    const std::vector<Case> cases = {
        {"cell: the trimmed field", SmartFillMode::cell, context("B2", " Price\n", {"Item"}), {"Price"}},
        {"column: the field once per source", SmartFillMode::column, context("B2", "Price", {}),
         {"Price", "Price", "Price"}},
        {"row: the non-blank headers, trimmed", SmartFillMode::row, context("B2", "x", {" Name ", "", "  ", "Phone"}),
         {"Name", "Phone"}},
        {"row without a field name still has its headers", SmartFillMode::row, context("B2", std::nullopt, {"Name"}),
         {"Name"}},
        {"cell with a blank field", SmartFillMode::cell, context("B2", "  ", {"Name"}), {}},
        {"column without a field", SmartFillMode::column, context("B2", std::nullopt, {"Name"}), {}},
        {"no context", SmartFillMode::row, std::nullopt, {}},
    };
    for (const Case& testCase : cases)
        EXPECT_EQ(Requests::expectedPreviewLabels(testCase.mode, three, testCase.context), testCase.labels)
            << testCase.name;
}

TEST(SmartFillPreviewRequests, TheFieldsHeaderIsFoundTrimmedInAnyCase)
{
    struct Case {
        const char* name;
        std::optional<QString> field;
        QStringList headers;
        std::optional<qsizetype> index;
    };
    // Both sides are trimmed and compared without case, so " Email " finds "email" at 1 and
    // "Email" finds "  EMAIL\t" at 1. The blank field must give no index although a blank header
    // stands at 0; a plain comparison of trimmed texts would match the two.
    const std::vector<Case> cases = {
        {"spaces and case differ", " Email ", {"Name", "email", "Phone"}, 1},
        {"the first of two matches", "Phone", {"Phone", "Name", "phone"}, 0},
        {"a header with spaces", "Email", {"Name", "  EMAIL\t"}, 1},
        {"no match", "Fax", {"Name", "Email"}, std::nullopt},
        {"blank field", "  ", {"", "Name"}, std::nullopt},
        {"no field", std::nullopt, {"Name"}, std::nullopt},
    };
    for (const Case& testCase : cases)
        EXPECT_EQ(Requests::fieldHeaderIndex(context("A1", testCase.field, testCase.headers)), testCase.index)
            << testCase.name;
}

TEST(SmartFillPreviewRequests, RefusalsInTheirOrder)
{
    using Kind = SmartFillUXError::Kind;
    struct Case {
        const char* name;
        SmartFillMode mode;
        std::optional<SmartFillTargetContext> context;
        std::optional<Kind> refusal;
    };
    // The active cell is checked before the field or the headers, so a context that lacks both
    // reports selectSheetCellFirst. After that the mode matters: cell and column need a field, a
    // row needs at least one header that is not blank. The last three cases expect no refusal.
    const std::vector<Case> cases = {
        {"no context", SmartFillMode::cell, std::nullopt, Kind::selectSheetCellFirst},
        {"no active cell", SmartFillMode::cell, context(std::nullopt, "Price", {"Price"}), Kind::selectSheetCellFirst},
        {"blank active cell before the blank field", SmartFillMode::cell, context(" ", " ", {}),
         Kind::selectSheetCellFirst},
        {"cell without field", SmartFillMode::cell, context("B2", std::nullopt, {"Price"}), Kind::sheetContextRequired},
        {"column with a blank field", SmartFillMode::column, context("B2", "\n", {"Price"}),
         Kind::sheetContextRequired},
        {"row whose headers are blank", SmartFillMode::row, context("B2", "Price", {"", " "}),
         Kind::sheetContextRequired},
        {"row without field but with headers", SmartFillMode::row, context("B2", std::nullopt, {"Name"}), std::nullopt},
        {"cell", SmartFillMode::cell, context("B2", "Price", {}), std::nullopt},
        {"column", SmartFillMode::column, context("B2", "Price", {}), std::nullopt},
    };
    for (const Case& testCase : cases)
        EXPECT_EQ(Requests::validateContext(testCase.mode, testCase.context), testCase.refusal) << testCase.name;
}

TEST(SmartFillPreviewRequests, SubRequestsAskForOneFieldUnderTheRequestsId)
{
    const SmartSource invoice = source("Invoice");
    const SmartSource receipt = source("Receipt");
    // The key "email " differs from "Email" by case and a space, so it shows whether the
    // instructions are picked by exact key. The creation time of 1000 s differs from now at 2000
    // s, so a copied time would be noticed.
    const SmartFillRequest request{
        .id = QUuid::createUuid(),
        .mode = SmartFillMode::row,
        .selectedSource = invoice,
        .sources = {invoice, receipt},
        .targetContext = context("C7", "Name", {"Name", "Email", "Phone"}),
        .commonFormatInstruction = "upper case",
        .formatInstructions = {{"Email", "lower case"}, {"email ", "never"}, {"Name", "full"}},
        .createdAt = QDateTime::fromSecsSinceEpoch(1000, Qt::UTC),
    };
    const QDateTime now = QDateTime::fromSecsSinceEpoch(2000, Qt::UTC);

    // A header's request stays in row mode and keeps all sources; what narrows it is the context,
    // where both the field name and the list of headers become the one header. The active cell
    // stays C7.
    const SmartFillRequest header = Requests::headerSubRequest(request, "Email", now);
    // The id is shared by the whole preview, so answers to any of its requests can be matched to
    // the preview on display.
    EXPECT_EQ(header.id, request.id);
    EXPECT_EQ(header.mode, SmartFillMode::row);
    EXPECT_EQ(header.selectedSource, invoice);
    EXPECT_EQ(header.sources, request.sources);
    EXPECT_EQ(header.targetContext->fieldName, QStringLiteral("Email"));
    EXPECT_EQ(header.targetContext->neighboringHeaders, QStringList{"Email"});
    EXPECT_EQ(header.targetContext->activeCell, QStringLiteral("C7"));
    EXPECT_EQ(header.commonFormatInstruction, "upper case");
    EXPECT_EQ(header.formatInstructions, (QMap<QString, QString>{{"Email", "lower case"}})) << "exact key only";
    EXPECT_EQ(header.createdAt, now);

    // A source's request turns into cell mode with that source alone, both as the selected one and
    // as the list. The selected invoice of the whole request must not leak into it.
    const SmartFillRequest column = Requests::sourceSubRequest(request, receipt, "Total", now);
    EXPECT_EQ(column.id, request.id);
    EXPECT_EQ(column.mode, SmartFillMode::cell);
    EXPECT_EQ(column.selectedSource, receipt);
    EXPECT_EQ(column.sources, QList<SmartSource>{receipt});
    EXPECT_EQ(column.targetContext->fieldName, QStringLiteral("Total"));
    EXPECT_EQ(column.targetContext->neighboringHeaders, QStringList{"Total"});
    // None of the instructions has the key "Total", so none is passed on.
    EXPECT_TRUE(column.formatInstructions.isEmpty());
}

TEST(SmartFillPreviewRequests, NextSourceFollowsTheStoreWithoutWrapping)
{
    const SmartSource a = source("A", "alpha");
    SmartSource b = source("B", "beta");
    b.sourceURL = "https://example.org/b";
    const SmartSource c = source("C", "gamma");
    const QList<SmartSource> stored = {a, b, c};

    SmartSource bAgain = b; // the same page captured again: another id, the same address
    bAgain.id = QUuid::createUuid();
    SmartSource cAgain = c; // another id, same title and text
    cAgain.id = QUuid::createUuid();
    const SmartSource deleted = source("Gone", "gone");

    struct Case {
        const char* name;
        std::optional<SmartSource> selected;
        QList<SmartSource> stored;
        std::optional<QString> next;
    };
    // The selected source is looked up by id, then by address, then by title and text. For bAgain
    // the address finds B at 1, so C follows; for cAgain the text finds C at 0 of {c, a}, so A
    // follows. A source that cannot be found starts again at the first, but a found last one ends
    // the series, which is why the two cases expect different results.
    const std::vector<Case> cases = {
        {"by id", a, stored, "B"},
        {"by address", bAgain, stored, "C"},
        {"by title and text", cAgain, {c, a}, "A"},
        {"the last has none", c, stored, std::nullopt},
        {"a deleted source continues with the first", deleted, stored, "A"},
        {"an empty store", a, {}, std::nullopt},
        {"no selected source", std::nullopt, stored, std::nullopt},
    };
    for (const Case& testCase : cases) {
        const std::optional<SmartSource> next = Requests::nextSource(testCase.selected, testCase.stored);
        // The titles differ between the stored sources, so comparing them is enough and gives a
        // readable message when a case fails.
        EXPECT_EQ(next ? std::optional(next->title) : std::nullopt, testCase.next) << testCase.name;
    }
}
