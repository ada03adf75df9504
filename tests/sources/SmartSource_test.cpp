/*
 * Pins the JSON form of a SmartSource in both directions: toJson must give one exact sequence of
 * bytes, and smartSourceFromJson must read it back to an equal value or refuse it with an error.
 * The tests start from one fixed value or a literal entry, change a key and read the result. In
 * JSON a date is a number of seconds counted from the start of 2001 in UTC, with a fraction where
 * needed.
 */
#include "sources/SmartSource.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// 2001-01-01 00:00:00 UTC plus the given seconds, the way stored dates count.
QDateTime referenceDate(qint64 milliseconds)
{
    // The first number is that midnight in milliseconds since 1970, and the offset is added in the
    // same unit: -12500 gives 23:59:47.5 on the day before, stored as -12.5.
    return QDateTime::fromMSecsSinceEpoch(978307200000LL + milliseconds, Qt::UTC);
}

QByteArray compact(const QJsonObject& object)
{
    // QJsonObject keeps its keys sorted, so equal objects give equal bytes and whole entries can
    // be compared as text.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<SmartSource> decode(const QByteArray& json, QString* error = nullptr)
{
    // Malformed JSON turns into an empty object here, so a slip in a test's literal shows up as a
    // refused entry, not as a parse error.
    return smartSourceFromJson(QJsonDocument::fromJson(json).object(), error);
}

SmartSource sample()
{
    SmartSource source;
    source.id = QUuid::fromString(QStringLiteral("6f1c2d3e-4a5b-4c6d-8e9f-0a1b2c3d4e5f"));
    source.type = SmartSourceType::url;
    source.title = QStringLiteral("example.com");
    source.preview = QStringLiteral("https://example.com/a");
    source.rawText = QStringLiteral("Line one\n\nLine \"two\" ü");
    source.sourceURL = QStringLiteral("https://example.com/a");
    source.createdAt = referenceDate(787000000250);
    return source;
}

} // namespace

TEST(SmartSourceJson, WritesThePinnedFormAndReadsItBackEqual)
{
    const SmartSource source = sample();
    const QByteArray written = compact(toJson(source));
    EXPECT_EQ(written,
              QByteArray(R"({"createdAt":787000000.25,"id":"6F1C2D3E-4A5B-4C6D-8E9F-0A1B2C3D4E5F",)"
                         R"("preview":"https://example.com/a","rawText":"Line one\n\nLine \"two\" ü",)"
                         R"("sourceURL":"https://example.com/a","title":"example.com","type":"url"})"));
    const auto read = decode(written);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, source);
    EXPECT_EQ(compact(toJson(*read)), written);
}

TEST(SmartSourceJson, LeavesOutAnAbsentAddressAndAcceptsItMissingOrNull)
{
    SmartSource source = sample();
    source.sourceURL.reset();
    EXPECT_FALSE(toJson(source).contains(QStringLiteral("sourceURL")));

    const QByteArray base = R"("id":"6f1c2d3e-4a5b-4c6d-8e9f-0a1b2c3d4e5f","type":"text","title":"t","preview":"p","rawText":"r","createdAt":-12.5)";
    for (const QByteArray& json : {"{" + base + "}", "{" + base + R"(,"sourceURL":null})"}) {
        const auto read = decode(json);
        ASSERT_TRUE(read) << json.constData();
        EXPECT_FALSE(read->sourceURL);
        EXPECT_EQ(read->createdAt, referenceDate(-12500));
        // Identifiers read in lower case are written in upper case.
        EXPECT_EQ(toJson(*read).value("id").toString(), QStringLiteral("6F1C2D3E-4A5B-4C6D-8E9F-0A1B2C3D4E5F"));
    }
}

TEST(SmartSourceJson, RefusesAnEntryThatBreaksTheForm)
{
    const QJsonObject good = toJson(sample());
    struct Case {
        const char* name;
        QString key;
        QJsonValue value; // undefined removes the key
    };
    // Type names must match exactly, capitals included. QUuid itself accepts braces, so refusing
    // them takes a check on the text. The address may be absent or null, yet a number in its place
    // is refused.
    const Case cases[] = {
        {"unknown type", "type", "pdf"},
        {"type in capitals", "type", "Text"},
        {"missing id", "id", QJsonValue::Undefined},
        {"id not a UUID", "id", "not-a-uuid"},
        {"id in braces", "id", "{6F1C2D3E-4A5B-4C6D-8E9F-0A1B2C3D4E5F}"},
        {"missing title", "title", QJsonValue::Undefined},
        {"null preview", "preview", QJsonValue::Null},
        {"raw text a number", "rawText", 3},
        {"address a number", "sourceURL", 3},
        {"date as text", "createdAt", "2024-01-01"},
        {"missing date", "createdAt", QJsonValue::Undefined},
    };
    for (const Case& c : cases) {
        // A fresh copy per case keeps one change from hiding another, so the refusal comes from
        // this key alone.
        QJsonObject json = good;
        if (c.value.isUndefined())
            json.remove(c.key);
        else
            json.insert(c.key, c.value);
        QString error;
        EXPECT_FALSE(smartSourceFromJson(json, &error)) << c.name;
        EXPECT_TRUE(error.contains(c.key)) << c.name << ": " << error.toStdString();
    }
    EXPECT_FALSE(smartSourceFromJson(QJsonValue(QStringLiteral("text"))));
}

TEST(SmartSourceJson, AcceptsEveryKindAndIgnoresUnknownKeys)
{
    QJsonObject json = toJson(sample());
    json.insert(QStringLiteral("extra"), true);
    // The sample's address stays in place for each kind, so a text with an address is also
    // accepted.
    for (SmartSourceType type : {SmartSourceType::text, SmartSourceType::url, SmartSourceType::page, SmartSourceType::unknown}) {
        json.insert(QStringLiteral("type"), rawValue(type));
        const auto read = smartSourceFromJson(json);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->type, type);
    }
}
