#include "common/StoredEntries.h"

#include "platform/storage/UserDefaults.h"
#include "support/QtTestPrinters.h"
#include "support/TestEnvironment.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

using Shape = StoredEntries::Shape;

// Takes texts and refuses everything else.
struct TextReader {
    std::optional<QString> operator()(const QString& entry, const QJsonValue& value)
    {
        if (!value.isString())
            return QStringLiteral("not a text");
        taken.append(entry + u'=' + value.toString());
        return std::nullopt;
    }
    QStringList taken;
};

QStringList describe(const QList<StoredEntries::Failure>& failures)
{
    QStringList lines;
    for (const StoredEntries::Failure& failure : failures)
        lines.append(failure.entry + u':' + failure.reason);
    return lines;
}

TEST(StoredEntriesTest, EachEntryIsReadOnItsOwnAndAValueOfTheWrongShapeLoadsNothing)
{
    struct Case {
        const char* name;
        std::optional<QJsonValue> stored;
        Shape shape;
        bool wrongShape;
        QStringList taken;
        QStringList failures;
    };
    const Case cases[] = {
        {"nothing stored", std::nullopt, Shape::list, false, {}, {}},
        {"a list", QJsonArray{"a", 7, "b", QJsonValue()}, Shape::list, false, {"0=a", "2=b"},
         {"1:not a text", "3:not a text"}},
        {"a map, in member order", QJsonObject{{"z", "last"}, {"a", "first"}, {"m", false}}, Shape::map, false,
         {"a=first", "z=last"}, {"m:not a text"}},
        {"a map where a list belongs", QJsonObject{{"a", "x"}}, Shape::list, true, {}, {}},
        {"a list where a map belongs", QJsonArray{"x"}, Shape::map, true, {}, {}},
        {"a lone text", QJsonValue("x"), Shape::list, true, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScopedConfigDir config;
        platform::UserDefaults& defaults = platform::UserDefaults::standard();
        if (c.stored)
            defaults.set("entries", *c.stored);
        TextReader reader;
        const StoredEntries::Load loaded =
            StoredEntries::load(defaults, "entries", c.shape, std::ref(reader));
        EXPECT_EQ(loaded.stored, c.stored.has_value());
        EXPECT_EQ(loaded.wrongShape, c.wrongShape);
        if (c.wrongShape)
            EXPECT_EQ(loaded.storedValue, *c.stored);
        EXPECT_EQ(reader.taken, c.taken);
        EXPECT_EQ(describe(loaded.failures), c.failures);
    }
}

TEST(StoredEntriesTest, AFailureCarriesTheValueThatCouldNotBeRead)
{
    testsupport::ScopedConfigDir config;
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    defaults.set("entries", QJsonArray{"a", QJsonObject{{"k", 1}}});
    const StoredEntries::Load loaded = StoredEntries::load(defaults, "entries", Shape::list, TextReader());
    ASSERT_EQ(loaded.failures.size(), 1);
    EXPECT_EQ(loaded.failures.first().value, QJsonValue(QJsonObject{{"k", 1}}));
}

TEST(StoredEntriesTest, SetAsideValuesJoinThoseKeptBefore)
{
    testsupport::ScopedConfigDir config;
    platform::UserDefaults& defaults = platform::UserDefaults::standard();

    StoredEntries::setAside(defaults, "list", QJsonArray{1});
    StoredEntries::setAside(defaults, "list", QJsonArray{2, "three"});
    EXPECT_EQ(defaults.value("list"), QJsonValue(QJsonArray{1, 2, "three"}));

    StoredEntries::setAside(defaults, "map", QJsonObject{{"a", 1}, {"b", 2}});
    StoredEntries::setAside(defaults, "map", QJsonObject{{"b", 3}, {"c", 4}});
    EXPECT_EQ(defaults.value("map"), QJsonValue(QJsonObject{{"a", 1}, {"b", 3}, {"c", 4}}));
}

} // namespace
