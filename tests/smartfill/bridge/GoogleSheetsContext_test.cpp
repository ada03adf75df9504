/*
 * Checks how a JSON body sent by the bridge becomes a GoogleSheetsContext. Strict decoding reads
 * the top-level members and throws on a wrong type. BridgeRequestHandler tries it first and, only
 * if it throws, turns to the flexible decoding, which knows more key names, converts values and
 * looks into nested objects; when that finds no cell, the strict error is thrown after all. The
 * find functions for single values are tested on their own. The wall clock is fixed, because a
 * missing timestamp is filled in from it.
 */
#include "smartfill/bridge/BridgeRequestHandler.h"
#include "smartfill/bridge/GoogleSheetsContext.h"
#include "support/TestEnvironment.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// Written in the same form as the timestamps the decoders produce, so it serves both as the start
// of the clock and as the expected text.
const QString fixedNow = QStringLiteral("2026-03-01T09:30:00Z");

class GoogleSheetsContextTest : public ::testing::Test {
protected:
    GoogleSheetsContextTest()
    {
        env.fakes.time->setWallStart(QDateTime::fromString(fixedNow, Qt::ISODate));
    }

    // Text that is not a JSON object comes out as an empty object, without an error. A typing
    // mistake in a test's JSON would then look like a search that found nothing.
    static QJsonValue json(const char* text) { return QJsonDocument::fromJson(text).object(); }

    testsupport::FakeEnvironment env;
    testsupport::LogCapture log;
};

// What a decoder returns for a body that sets nothing. The cases change only the members their
// body affects, so a value that slips in from elsewhere makes the comparison fail.
GoogleSheetsContext defaults(const QString& bridgeVersion = QStringLiteral("unknown"))
{
    GoogleSheetsContext context;
    context.bridgeVersion = bridgeVersion;
    context.timestamp = fixedNow;
    return context;
}

struct StrictCase {
    const char* name;
    const char* body;
    // Receives the defaults and turns them into the expected context.
    std::function<void(GoogleSheetsContext&)> expect;
};

TEST_F(GoogleSheetsContextTest, StrictDecodingFillsDefaultsAndReadsEveryField)
{
    const std::vector<StrictCase> cases = {
        {"cell, field and two headers", R"({"activeCell":"B4","fieldName":"Email","neighboringHeaders":["Name","Email"]})",
         [](GoogleSheetsContext& c) {
             c.activeCell = "B4";
             c.fieldName = "Email";
             c.neighboringHeaders = {"Name", "Email"};
             // The body has no such member: it is set because the header list is not empty.
             c.hasConfirmedTableContext = true;
         }},
        {"empty object", "{}", [](GoogleSheetsContext&) {}},
        {"nulls count as missing", R"({"app":null,"activeRow":null,"fieldName":null,"neighboringHeaders":null,"headers":["H"]})",
         [](GoogleSheetsContext& c) {
             // A null "neighboringHeaders" counts as missing, so the next key name, "headers", is
             // tried.
             c.neighboringHeaders = {"H"};
             c.hasConfirmedTableContext = true;
         }},
        {"every field",
         R"({"app":"Sheets","url":"https://docs.google.com/x","spreadsheetId":"abc","gid":"7","sheetName":"Tab",
             "activeCell":"C3","activeRow":3,"activeColumn":3.0,"fieldName":"Price","neighboringHeaders":["A",""],
             "hasConfirmedTableContext":false,"columnExamples":["1","2"],"bridgeVersion":"2","timestamp":"then",
             "extra":{"cell":"Z9"}})",
         [](GoogleSheetsContext& c) {
             c.app = "Sheets";
             c.url = "https://docs.google.com/x";
             c.spreadsheetId = "abc";
             c.gid = "7";
             c.sheetName = "Tab";
             c.activeCell = "C3";
             c.activeRow = 3;
             // 3.0 is accepted for an integer, since it has no fractional part.
             c.activeColumn = 3;
             c.fieldName = "Price";
             // Strict decoding keeps the empty header; the flexible one drops it.
             c.neighboringHeaders = {"A", ""};
             // A value given in the body goes before the one derived from the headers, which would
             // be true here.
             c.hasConfirmedTableContext = false;
             c.columnExamples = {"1", "2"};
             c.bridgeVersion = "2";
             c.timestamp = "then";
         }},
        {"alias headers", R"({"headers":["X"]})",
         [](GoogleSheetsContext& c) {
             c.neighboringHeaders = {"X"};
             c.hasConfirmedTableContext = true;
         }},
        {"alias headerValues", R"({"headerValues":["Y"]})",
         [](GoogleSheetsContext& c) {
             c.neighboringHeaders = {"Y"};
             c.hasConfirmedTableContext = true;
         }},
        {"alias neighboring_headers", R"({"neighboring_headers":["Z"]})",
         [](GoogleSheetsContext& c) {
             c.neighboringHeaders = {"Z"};
             c.hasConfirmedTableContext = true;
         }},
        {"the first header key present wins, later ones are not read", R"({"neighboringHeaders":["A"],"headers":5})",
         [](GoogleSheetsContext& c) {
             // "headers":5 would be a type mismatch if it were read. An empty list also counts as
             // present, so in the case after the next one "headerValues" is not used and the
             // context stays unconfirmed.
             c.neighboringHeaders = {"A"};
             c.hasConfirmedTableContext = true;
         }},
        {"an empty headers list wins over headerValues", R"({"headers":[],"headerValues":["V"]})",
         [](GoogleSheetsContext&) {}},
        {"a nested object is not looked at", R"({"selection":{"cell":"D2","header":"Price"}})",
         [](GoogleSheetsContext&) {}},
    };
    for (const auto& testCase : cases) {
        GoogleSheetsContext expected = defaults();
        testCase.expect(expected);
        EXPECT_EQ(GoogleSheetsContext::decode(testCase.body), expected) << testCase.name;
    }
}

// No value is converted: text, a Boolean, a fraction and a whole number too large for an int, such
// as 1e12, all fail as integers. For a list the message names the type of the offending element,
// so ["a",1] reports a number.
TEST_F(GoogleSheetsContextTest, StrictDecodingRejectsWrongTypes)
{
    const std::vector<std::pair<const char*, const char*>> cases = {
        {R"({"activeRow":"7"})", R"(Type mismatch for key "activeRow": expected an integer, found a string)"},
        {R"({"activeColumn":2.5})", R"(Type mismatch for key "activeColumn": expected an integer, found a number)"},
        {R"({"activeRow":true})", R"(Type mismatch for key "activeRow": expected an integer, found a Boolean)"},
        {R"({"activeRow":1e12})", R"(Type mismatch for key "activeRow": expected an integer, found a number)"},
        {R"({"app":3})", R"(Type mismatch for key "app": expected a string, found a number)"},
        {R"({"headers":["a",1]})", R"(Type mismatch for key "headers": expected an array of strings, found a number)"},
        {R"({"neighboringHeaders":{}})", R"(Type mismatch for key "neighboringHeaders": expected an array of strings, found an object)"},
        {R"({"hasConfirmedTableContext":"yes"})", R"(Type mismatch for key "hasConfirmedTableContext": expected a Boolean, found a string)"},
        {R"(["B4"])", "Type mismatch: expected a JSON object at the top level"},
    };
    for (const auto& [body, message] : cases) {
        try {
            GoogleSheetsContext::decode(body);
            // Reached only when nothing was thrown; it records the failure and lets the remaining
            // cases run.
            ADD_FAILURE() << "decoded: " << body;
        } catch (const GoogleSheetsContextDecodingError& error) {
            EXPECT_EQ(QString::fromUtf8(error.what()), QString::fromUtf8(message)) << body;
        }
    }
    // Only the exception type is checked for unreadable input, not its text. The byte 0xff in the
    // next body never occurs in valid UTF-8.
    EXPECT_THROW(GoogleSheetsContext::decode("not json"), GoogleSheetsContextDecodingError);
    EXPECT_THROW(GoogleSheetsContext::decode("{\"app\":\"\xff\"}"), GoogleSheetsContextDecodingError);
}

// The bodies must first fail the strict decoding, which is why several carry a number as "app".
// Without it they would be decoded strictly and their nested members ignored.
TEST_F(GoogleSheetsContextTest, BridgeFallsBackToTheAliasesOnlyWhenTheStrictDecodingFails)
{
    struct Case {
        const char* name;
        const char* body;
        std::function<void(GoogleSheetsContext&)> expect;
    };
    const std::vector<Case> cases = {
        {"row as text", R"({"activeRow":"5","activeCell":"C5"})",
         [](GoogleSheetsContext& c) {
             c.activeCell = "C5";
             // The strict decoding throws on the text "5"; the flexible one reads it as a number.
             c.activeRow = 5;
         }},
        {"number app, nested cell and header", R"({"app":12,"selection":{"cell":"D2","header":"Price"}})",
         [](GoogleSheetsContext& c) {
             c.app = "12";
             // Cell and field name come from inside "selection", which the strict decoding does
             // not look into.
             c.activeCell = "D2";
             c.fieldName = "Price";
         }},
        {"mixed header list", R"({"headers":[{"label":"Name"},{"title":"Email"},"",7]})",
         [](GoogleSheetsContext& c) {
             // Objects in the list give their label or title; the empty text and the bare number 7
             // are dropped.
             c.neighboringHeaders = {"Name", "Email"};
             c.hasConfirmedTableContext = true;
         }},
        {"an unreadable row text ends the search", R"({"app":1,"activeCell":"C3","row":"abc","more":{"activeRow":9}})",
         [](GoogleSheetsContext& c) {
             // "abc" under "row" gives no number but still ends the search, so the 9 further down
             // is not used and the row keeps its default.
             c.app = "1";
             c.activeCell = "C3";
         }},
        {"an empty headers list is kept over nested headers", R"({"app":1,"activeCell":"A1","headers":[],"more":{"headers":["N"]}})",
         [](GoogleSheetsContext& c) {
             // The top-level empty list is the answer, so the nested "N" is not picked up and the
             // context is not confirmed.
             c.app = "1";
             c.activeCell = "A1";
         }},
        {"every alias",
         R"({"appName":true,"a1Notation":"B2","columnHeader":"Qty","headerValues":["Qty","Cost"],"url":"u","spreadsheetID":"s",
             "sheetID":4,"tabName":"T","row":"+2","col":2.9,"hasConfirmedTableContext":"NO","examples":["1",""],
             "bridgeVersion":"3","timestamp":"t","activeRow":"x"})",
         [](GoogleSheetsContext& c) {
             // A Boolean read as text becomes "1" or "0".
             c.app = "1";
             c.activeCell = "B2";
             c.fieldName = "Qty";
             c.neighboringHeaders = {"Qty", "Cost"};
             c.url = "u";
             c.spreadsheetId = "s";
             c.gid = "4";
             c.sheetName = "T";
             // 2.9 loses its fraction and is not rounded up to 3.
             c.activeColumn = 2;
             // The text "NO" counts as false and outweighs the two headers, which alone would
             // confirm the context.
             c.hasConfirmedTableContext = false;
             c.columnExamples = {"1"};
             c.bridgeVersion = "3";
             c.timestamp = "t";
             // "activeRow" and "row" are both own members; the one met first ends the search: "activeRow"
             // ("x", no value) sorts before "row".
         }},
    };
    for (const auto& testCase : cases) {
        // The log is shared by the cases, and the check below expects exactly one line per body.
        log.lines.clear();
        // The flexible decoding puts its own mark as the version when the body names none; the
        // last case has one, "3".
        GoogleSheetsContext expected = defaults(QStringLiteral("flexible-fallback"));
        testCase.expect(expected);
        EXPECT_EQ(BridgeRequestHandler::decodeGoogleSheetsContext(testCase.body), expected) << testCase.name;
        EXPECT_EQ(log.lines, QStringList{"Google Sheets bridge decoded with flexible fallback"}) << testCase.name;
    }

    log.lines.clear();
    BridgeRequestHandler::decodeGoogleSheetsContext(R"({"activeCell":"B4"})");
    EXPECT_TRUE(log.lines.isEmpty()) << "no fallback line after a strict decoding";
}

// A cell is the least the fallback needs; a row alone is not enough. A top-level array is not
// searched, although its element holds a cell.
TEST_F(GoogleSheetsContextTest, BridgeThrowsTheStrictErrorWhenTheFallbackFindsNoCell)
{
    for (const char* body : {R"({"app":5})", R"({"app":5,"activeRow":3,"headers":[""]})", R"([{"activeCell":"B4"}])",
                             "garbage"}) {
        EXPECT_THROW(BridgeRequestHandler::decodeGoogleSheetsContext(body), GoogleSheetsContextDecodingError) << body;
        EXPECT_EQ(GoogleSheetsContext::decodeFlexible(body), std::nullopt) << body;
    }
    // The loop above already shows that this body throws; here the text proves that it is the
    // error of the strict decoding.
    try {
        BridgeRequestHandler::decodeGoogleSheetsContext(R"({"app":5})");
    } catch (const GoogleSheetsContextDecodingError& error) {
        EXPECT_STREQ(error.what(), R"(Type mismatch for key "app": expected a string, found a number)");
    }
    // The fallback line is written only when the fallback delivers a context, so these failures
    // leave the log empty.
    EXPECT_TRUE(log.lines.isEmpty());
}

TEST_F(GoogleSheetsContextTest, DeepSearchRules)
{
    const QStringList row = {"row"};
    // Integers: whole numbers, integer parts, Booleans, signed texts; an unreadable text ends the search
    // of its object, but only the top-level object's end is final.
    EXPECT_EQ(GoogleSheetsContext::findInt(json(R"({"row":3.9})"), row), 3);
    // The fraction is cut toward zero, so this is -3 and not -4.
    EXPECT_EQ(GoogleSheetsContext::findInt(json(R"({"row":-3.9})"), row), -3);
    EXPECT_EQ(GoogleSheetsContext::findInt(json(R"({"row":true})"), row), 1);
    EXPECT_EQ(GoogleSheetsContext::findInt(json(R"({"row":"-12"})"), row), -12);
    // Number texts are not trimmed: the leading blank makes this one unreadable.
    EXPECT_EQ(GoogleSheetsContext::findInt(json(R"({"row":" 7"})"), row), std::nullopt);
    EXPECT_EQ(GoogleSheetsContext::findInt(json(R"({"row":"99999999999"})"), row), std::nullopt);
    EXPECT_EQ(GoogleSheetsContext::findInt(json(R"({"row":1e300})"), row), std::nullopt);
    // A number out of range does not end the search, unlike a text that cannot be read, so the
    // nested 4 is found.
    EXPECT_EQ(GoogleSheetsContext::findInt(json(R"({"row":1e300,"x":{"row":4}})"), row), 4);
    // The unreadable text ends the search inside "a" only, and "b" is still visited. In the next
    // check it stands at the top level and the result is final.
    EXPECT_EQ(GoogleSheetsContext::findInt(json(R"({"a":{"row":"abc"},"b":{"row":4}})"), row), 4);
    EXPECT_EQ(GoogleSheetsContext::findInt(json(R"({"row":"abc","b":{"row":4}})"), row), std::nullopt);
    // An array is no value for an integer, so the search moves on, here through another array down
    // to the nested object.
    EXPECT_EQ(GoogleSheetsContext::findInt(json(R"({"row":[1],"b":[{"c":{"row":6}}]})"), row), 6);

    const QStringList flag = {"flag"};
    EXPECT_EQ(GoogleSheetsContext::findBool(json(R"({"flag":0})"), flag), false);
    // Any number other than zero is true; there is no rounding or cutting first.
    EXPECT_EQ(GoogleSheetsContext::findBool(json(R"({"flag":0.5})"), flag), true);
    EXPECT_EQ(GoogleSheetsContext::findBool(json(R"({"flag":"YES"})"), flag), true);
    // A false that was found is a result like any other, so the nested true is not reached. The
    // null in the next check is not a result and lets the search go on.
    EXPECT_EQ(GoogleSheetsContext::findBool(json(R"({"flag":"no","x":{"flag":true}})"), flag), false);
    EXPECT_EQ(GoogleSheetsContext::findBool(json(R"({"flag":null,"x":{"flag":true}})"), flag), true);

    const QStringList name = {"name"};
    EXPECT_EQ(GoogleSheetsContext::findString(json(R"({"name":5})"), name), "5");
    EXPECT_EQ(GoogleSheetsContext::findString(json(R"({"name":2.5})"), name), "2.5");
    EXPECT_EQ(GoogleSheetsContext::findString(json(R"({"name":false})"), name), "0");
    // Texts are returned with their blanks; only an empty one, as in the next check, sends the
    // search deeper.
    EXPECT_EQ(GoogleSheetsContext::findString(json(R"({"name":" padded "})"), name), " padded ");
    EXPECT_EQ(GoogleSheetsContext::findString(json(R"({"name":"","x":[{"name":"deep"}]})"), name), "deep");
    // An object under the wanted key is no text itself, but it is searched in turn.
    EXPECT_EQ(GoogleSheetsContext::findString(json(R"({"name":{"name":"inner"}})"), name), "inner");

    const QStringList headers = {"headers"};
    // Only empty entries are dropped; " b " keeps its blanks.
    EXPECT_EQ(GoogleSheetsContext::findStringArray(json(R"({"headers":["","a"," b "]})"), headers), QStringList({"a", " b "}));
    EXPECT_EQ(GoogleSheetsContext::findStringArray(json(R"({"a":{"headers":[]},"b":{"headers":["B"]}})"), headers),
              QStringList({"B"}));
    // Neither entry gives a header, so this list does not count as found. That differs from a
    // top-level list that is empty from the start, which the bridge case above keeps.
    EXPECT_EQ(GoogleSheetsContext::findStringArray(json(R"({"headers":[1,null],"x":{"headers":["X"]}})"), headers),
              QStringList({"X"}));
    // The object's label is found one level down in "meta", while a list inside the list adds
    // nothing.
    EXPECT_EQ(GoogleSheetsContext::findStringArray(json(R"({"headers":[{"meta":{"name":"N"}},["no"]]})"), headers),
              QStringList({"N"}));
    // A single text is not split at its commas.
    EXPECT_EQ(GoogleSheetsContext::findStringArray(json(R"({"headers":"A,B"})"), headers), QStringList());
    // A header object's label is searched deeply, also through nested header lists.
    EXPECT_EQ(GoogleSheetsContext::findStringArray(
                  json(R"({"headers":[{"x":{"headers":[{"title":"Inner"},{"id":1}]}},{"y":[{"value":2}]},{"z":1}]})"), headers),
              QStringList({"Inner", "2"}));
}

TEST_F(GoogleSheetsContextTest, MissingTimestampIsTheCurrentTimeInUtc)
{
    // The clock starts at 09:30:00, and 61 seconds later it shows 09:31:01. Both decoders must
    // take the time when they are called, not an earlier one.
    env.fakes.time->advance(std::chrono::seconds(61));
    EXPECT_EQ(GoogleSheetsContext::decode("{}").timestamp, "2026-03-01T09:31:01Z");
    EXPECT_EQ(GoogleSheetsContext::decodeFlexible(R"({"cell":"A1"})")->timestamp, "2026-03-01T09:31:01Z");
}

} // namespace
