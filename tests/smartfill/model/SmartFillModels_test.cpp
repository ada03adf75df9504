/*
 * Checks the smart fill models from the outside: the raw strings of the modes, equality, the
 * written JSON and what the decoders refuse. Small builders above the tests make the same ids,
 * dates, sources and requests on each call, so two separately built values compare equal until a
 * test changes one of them. The JSON test compares exact bytes and then decodes them again, so a
 * change that breaks only one direction still shows. The strictness test starts from objects that
 * toJson produced and alters one key at a time, which ties any refusal to that key.
 */
#include "smartfill/model/SmartFillRequest.h"
#include "smartfill/model/SmartFillResult.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// Takes milliseconds from a fixed base, while the JSON dates are seconds from the same base:
// 787000000500 here is written as 787000000.5.
QDateTime referenceDate(qint64 milliseconds)
{
    return QDateTime::fromMSecsSinceEpoch(978307200000LL + milliseconds, Qt::UTC);
}

// The number is padded with zeros to twelve decimal digits, so uuid(5) ends in 000000000005 and
// the expected JSON can spell it out.
QUuid uuid(int n)
{
    return QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

// Compact output has no spaces, and QJsonObject keeps its keys sorted, so equal objects give equal
// bytes whatever order their keys were inserted in.
QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QJsonObject parse(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

// Only the id and the title depend on the number. Two sources with different numbers therefore
// differ, and two built from the same number are equal.
SmartSource source(int n)
{
    SmartSource s;
    s.id = uuid(n);
    s.type = SmartSourceType::text;
    s.title = QStringLiteral("T%1").arg(n);
    s.preview = QStringLiteral("P");
    s.rawText = QStringLiteral("R");
    s.createdAt = referenceDate(1000);
    return s;
}

// Filled by position, so the order of the struct's fields matters: the 7 is the active row and the
// 2 the active column, as the expected JSON further down shows.
SmartFillTargetContext fullContext()
{
    return {QStringLiteral("Google Chrome"), QStringLiteral("B7"), 7, 2, QStringLiteral("Name"), {"Name", "Email"}};
}

// The selected source is a second copy of the first entry in the list, so a test can change one
// without the other. The date ends in half a second to make the JSON carry a fraction.
SmartFillRequest fullRequest()
{
    return {uuid(1), SmartFillMode::row, source(2), {source(2), source(3)}, fullContext(),
            QStringLiteral("Keep it short"), {{"Name", "first"}, {"Email", "lower"}}, referenceDate(787000000500)};
}

} // namespace

TEST(SmartFillMode, RawValuesAreExactAndCaseSensitive)
{
    const struct {
        QString raw;
        std::optional<SmartFillMode> expected;
    } cases[] = {
        {"cell", SmartFillMode::cell}, {"column", SmartFillMode::column}, {"row", SmartFillMode::row},
        {"Row", std::nullopt},         {"ROW", std::nullopt},             {" row", std::nullopt},
        {"", std::nullopt},            {"rows", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(smartFillModeFromRawValue(c.raw), c.expected) << c.raw.toStdString();
    // Each mode must survive the way to its raw string and back. Its hash must equal that of the
    // raw string under the same seed, so the two may not drift apart.
    for (SmartFillMode mode : {SmartFillMode::cell, SmartFillMode::column, SmartFillMode::row}) {
        EXPECT_EQ(smartFillModeFromRawValue(rawValue(mode)), mode);
        EXPECT_EQ(qHash(mode, 17), qHash(rawValue(mode), 17));
    }
    // The repeated row collapses, which needs the hash and the equality to agree: three entries
    // give a set of two.
    const QSet<SmartFillMode> modes{SmartFillMode::row, SmartFillMode::row, SmartFillMode::cell};
    EXPECT_EQ(modes.size(), 2);
}

TEST(SmartFillModels, EqualityComparesEveryField)
{
    const PreviewItem item{uuid(1), "Name", "Ada", true, uuid(2), 0, 1};
    PreviewItem edited = item;
    edited.value = QStringLiteral("Grace");
    EXPECT_NE(item, edited) << "same id, other value";
    PreviewItem offset = item;
    // An offset that is not set differs from one that is set; here 1 is compared with nothing.
    offset.columnOffset.reset();
    EXPECT_NE(item, offset);

    SmartFillTargetContext context = fullContext();
    EXPECT_EQ(context, fullContext());
    context.neighboringHeaders = {"Email", "Name"};
    EXPECT_NE(context, fullContext()) << "headers compare in order";
    EXPECT_EQ(SmartFillTargetContext(), (SmartFillTargetContext{std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}}));

    SmartFillRequest request = fullRequest();
    SmartFillRequest reordered = fullRequest();
    // The pairs go back in the opposite order to the one fullRequest uses, so an equality that
    // looked at insertion order would fail here.
    reordered.formatInstructions.clear();
    reordered.formatInstructions.insert("Email", "lower");
    reordered.formatInstructions.insert("Name", "first");
    EXPECT_EQ(request, reordered) << "the map compares by its pairs";
    // Up to this swap the two requests were equal, so the order of the sources is the only thing
    // that can make them differ.
    reordered.sources.swapItemsAt(0, 1);
    EXPECT_NE(request, reordered) << "the sources compare in order";
    // The id of the second source stays the same. A comparison that looked at ids alone would
    // still call the two requests equal.
    request.sources[1].rawText = QStringLiteral("changed");
    EXPECT_NE(request, fullRequest()) << "sources compare by all their fields";

    const SmartFillResult result{uuid(1), SmartFillMode::cell, {item}, referenceDate(0)};
    SmartFillResult changed = result;
    // The change sits inside a nested item, so the result has to compare its items by value.
    changed.items[0].isEnabled = false;
    EXPECT_NE(result, changed);
}

TEST(SmartFillModels, JsonFormsArePinnedAndReadBackEqual)
{
    const PreviewItem waiting{uuid(5), "Name", "", false, std::nullopt, std::nullopt, std::nullopt};
    // The row offset is 0 and the column offset -1 on purpose: zero must be written as a value and
    // not be left out like an unset offset, and a negative offset must keep its sign.
    const PreviewItem filled{uuid(6), "Email", "a@b.c", true, uuid(2), 0, -1};
    // An eighth of a second is exact in binary, so 787000000125 ms is written as 787000000.125
    // without rounding noise and reads back equal.
    const SmartFillResult result{uuid(1), SmartFillMode::column, {waiting, filled}, referenceDate(787000000125)};

    const struct {
        const char* name;
        QByteArray written;
        QByteArray expected;
        // Worked out while the table is built, because the rows hold different types. The decoders
        // return an optional, and an empty one never equals a value, so a failed decode counts as
        // false.
        bool readsBackEqual;
    } cases[] = {
        {"waiting preview item leaves out its empty fields", compact(toJson(waiting)),
         R"({"id":"00000000-0000-4000-8000-000000000005","isEnabled":false,"label":"Name","value":""})",
         previewItemFromJson(parse(compact(toJson(waiting)))) == waiting},
        {"filled preview item", compact(toJson(filled)),
         R"({"columnOffset":-1,"id":"00000000-0000-4000-8000-000000000006","isEnabled":true,"label":"Email",)"
         R"("rowOffset":0,"sourceID":"00000000-0000-4000-8000-000000000002","value":"a@b.c"})",
         previewItemFromJson(parse(compact(toJson(filled)))) == filled},
        {"empty target context", compact(toJson(SmartFillTargetContext())), R"({"neighboringHeaders":[]})",
         smartFillTargetContextFromJson(parse(compact(toJson(SmartFillTargetContext())))) == SmartFillTargetContext()},
        {"full target context", compact(toJson(fullContext())),
         R"({"activeCell":"B7","activeColumn":2,"activeRow":7,"appName":"Google Chrome","fieldName":"Name",)"
         R"("neighboringHeaders":["Name","Email"]})",
         smartFillTargetContextFromJson(parse(compact(toJson(fullContext())))) == fullContext()},
        {"result", compact(toJson(result)),
         R"({"createdAt":787000000.125,"items":[{"id":"00000000-0000-4000-8000-000000000005","isEnabled":false,)"
         R"("label":"Name","value":""},{"columnOffset":-1,"id":"00000000-0000-4000-8000-000000000006",)"
         R"("isEnabled":true,"label":"Email","rowOffset":0,"sourceID":"00000000-0000-4000-8000-000000000002",)"
         R"("value":"a@b.c"}],"mode":"column","requestID":"00000000-0000-4000-8000-000000000001"})",
         smartFillResultFromJson(parse(compact(toJson(result)))) == result},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.written, c.expected) << c.name;
        EXPECT_TRUE(c.readsBackEqual) << c.name;
    }

    const SmartFillRequest request = fullRequest();
    const QByteArray written = compact(toJson(request));
    // The sources are spliced in from their own toJson. This check pins where they stand in the
    // request, not how a source itself is written.
    const QByteArray sourceTwo = compact(toJson(source(2)));
    EXPECT_EQ(written,
              R"({"commonFormatInstruction":"Keep it short","createdAt":787000000.5,)"
              R"("formatInstructions":{"Email":"lower","Name":"first"},"id":"00000000-0000-4000-8000-000000000001",)"
              R"("mode":"row","selectedSource":)" + sourceTwo + R"(,"sources":[)" + sourceTwo + ","
                  + compact(toJson(source(3))) + R"(],"targetContext":)" + compact(toJson(fullContext())) + "}");
    EXPECT_EQ(smartFillRequestFromJson(parse(written)), request);

    SmartFillRequest bare = request;
    bare.selectedSource.reset();
    bare.targetContext.reset();
    bare.sources.clear();
    bare.formatInstructions.clear();
    // The two optional parts must be missing as keys, not written as null. The empty source list
    // still has to be written, since the decoder refuses a request without that key and the read
    // back below would fail.
    const QJsonObject bareJson = toJson(bare);
    EXPECT_FALSE(bareJson.contains("selectedSource"));
    EXPECT_FALSE(bareJson.contains("targetContext"));
    EXPECT_EQ(smartFillRequestFromJson(bareJson), bare);
}

TEST(SmartFillModels, DecodingIsStrict)
{
    // The starting objects are complete, so a row that expects a refusal can only get it from the
    // one key it changes.
    const QJsonObject item = toJson(PreviewItem{uuid(5), "Name", "v", true, uuid(2), 1, 2});
    const QJsonObject request = toJson(fullRequest());
    const QJsonObject result = toJson(SmartFillResult{uuid(1), SmartFillMode::cell, {}, referenceDate(0)});
    enum Kind { Item, Request, Result, Context };
    const struct {
        const char* name;
        Kind kind;
        QString key;
        QJsonValue value; // undefined removes the key
        bool decodes;
    } cases[] = {
        {"item without label", Item, "label", QJsonValue::Undefined, false},
        {"item enabled as text", Item, "isEnabled", "true", false},
        {"item offset fractional", Item, "rowOffset", 1.5, false},
        {"item offset as text", Item, "columnOffset", "1", false},
        {"item null source", Item, "sourceID", QJsonValue::Null, true},
        {"item source not a UUID", Item, "sourceID", "x", false},
        {"request mode capitalised", Request, "mode", "Row", false},
        {"request without sources", Request, "sources", QJsonValue::Undefined, false},
        {"request with a bad source", Request, "sources", QJsonArray{QJsonObject{{"id", "x"}}}, false},
        {"request with a bad selected source", Request, "selectedSource", QJsonObject{}, false},
        {"request null selected source", Request, "selectedSource", QJsonValue::Null, true},
        {"request instruction not text", Request, "formatInstructions", QJsonObject{{"Name", 3}}, false},
        {"request without common instruction", Request, "commonFormatInstruction", QJsonValue::Undefined, false},
        {"request context headers missing", Request, "targetContext", QJsonObject{{"appName", "x"}}, false},
        {"request context row as text", Request, "targetContext",
         QJsonObject{{"activeRow", "7"}, {"neighboringHeaders", QJsonArray{}}}, false},
        {"request unknown key", Request, "extra", 1, true},
        {"result without date", Result, "createdAt", QJsonValue::Undefined, false},
        {"result items not a list", Result, "items", QJsonObject{}, false},
        {"result bad item", Result, "items", QJsonArray{QJsonObject{}}, false},
        {"result unknown mode", Result, "mode", "table", false},
        {"context header not text", Context, "neighboringHeaders", QJsonArray{1}, false},
    };
    for (const auto& c : cases) {
        // A fresh copy for each row, so that one row's change does not carry over into the next.
        QJsonObject json = c.kind == Item ? item : c.kind == Request ? request : c.kind == Result ? result
                                                                                                   : toJson(fullContext());
        // Undefined stands for a missing key, while Null is inserted as a real JSON null. The rows
        // need both: a null source id decodes, a missing label does not.
        if (c.value.isUndefined())
            json.remove(c.key);
        else
            json.insert(c.key, c.value);
        QString error;
        bool decoded = false;
        switch (c.kind) {
        case Item:
            decoded = previewItemFromJson(json, &error).has_value();
            break;
        case Request:
            decoded = smartFillRequestFromJson(json, &error).has_value();
            break;
        case Result:
            decoded = smartFillResultFromJson(json, &error).has_value();
            break;
        case Context:
            decoded = smartFillTargetContextFromJson(json, &error).has_value();
            break;
        }
        EXPECT_EQ(decoded, c.decodes) << c.name << ": " << error.toStdString();
        // The message must name the key that was changed, even when the fault lies deeper. A
        // target context without its headers, for example, must be reported with targetContext in
        // the text.
        if (!c.decodes)
            EXPECT_TRUE(error.contains(c.key)) << c.name << ": " << error.toStdString();
    }
}
