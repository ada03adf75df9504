/*
 * Decodes one JSON object through typed reads that share a single error text. Each typed read goes
 * through optional() or required(), which look the key up and treat null like a missing member,
 * and then checks the type itself. A failed check goes to fail(), after which the lookups yield
 * nothing and the remaining reads return empty values. The free functions write UUIDs and dates in
 * the forms that uuid() and date() read back.
 */
#include "common/JsonObjectReader.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <climits>
#include <cmath>

namespace {

// 2001-01-01 00:00:00 UTC in milliseconds since the Unix epoch.
constexpr qint64 referenceDateMSecs = 978307200000LL;

std::optional<QUuid> parseUuid(const QString& text)
{
    static const QRegularExpression form(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    // The form is checked first because QUuid::fromString also accepts other writings, such as one
    // in braces.
    if (!form.match(text).hasMatch())
        return std::nullopt;
    return QUuid::fromString(text);
}

} // namespace

QJsonValue uuidJson(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> uuidFromText(const QString& text)
{
    return parseUuid(text);
}

QJsonValue referenceDateJson(const QDateTime& date)
{
    // A date 1500 ms after the reference gives 1.5; one before it gives a negative number.
    return double(date.toMSecsSinceEpoch() - referenceDateMSecs) / 1000.0;
}

JsonObjectReader::JsonObjectReader(const QJsonValue& value)
{
    if (value.isObject())
        object_ = value.toObject();
    else
        error_ = QStringLiteral("expected a JSON object");
}

void JsonObjectReader::fail(const QString& message)
{
    // A non-empty error_ is also what makes ok() false, so a caller's message must not be empty.
    if (error_.isEmpty())
        error_ = message;
}

std::optional<QJsonValue> JsonObjectReader::optional(const QString& key)
{
    if (!ok())
        return std::nullopt;
    const QJsonValue value = object_.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return value;
}

QJsonValue JsonObjectReader::required(const QString& key)
{
    const auto value = optional(key);
    // After an earlier failure optional() gives none even for a key that is present; fail() then
    // keeps the first message, so this one is not recorded.
    if (!value) {
        fail(QStringLiteral("key \"%1\" is missing").arg(key));
        return {};
    }
    return *value;
}

QString JsonObjectReader::string(const QString& key)
{
    const QJsonValue value = required(key);
    if (!ok())
        return {};
    if (!value.isString()) {
        fail(QStringLiteral("key \"%1\" is not a string").arg(key));
        return {};
    }
    return value.toString();
}

std::optional<QString> JsonObjectReader::optionalString(const QString& key)
{
    const auto value = optional(key);
    if (!value)
        return std::nullopt;
    if (!value->isString()) {
        fail(QStringLiteral("key \"%1\" is not a string").arg(key));
        return std::nullopt;
    }
    return value->toString();
}

bool JsonObjectReader::boolean(const QString& key)
{
    const QJsonValue value = required(key);
    if (!ok())
        return false;
    if (!value.isBool()) {
        fail(QStringLiteral("key \"%1\" is not a Boolean").arg(key));
        return false;
    }
    return value.toBool();
}

std::optional<bool> JsonObjectReader::optionalBoolean(const QString& key)
{
    const auto value = optional(key);
    if (!value)
        return std::nullopt;
    if (!value->isBool()) {
        fail(QStringLiteral("key \"%1\" is not a Boolean").arg(key));
        return std::nullopt;
    }
    return value->toBool();
}

int JsonObjectReader::integer(const QString& key)
{
    // This first lookup only makes a missing or null key fail, which optionalInteger() alone would
    // accept. A value of the wrong type passes here and fails in the second lookup.
    required(key);
    if (!ok())
        return 0;
    return optionalInteger(key).value_or(0);
}

std::optional<int> JsonObjectReader::optionalInteger(const QString& key)
{
    const auto value = optional(key);
    if (!value)
        return std::nullopt;
    const double number = value->toDouble();
    if (!value->isDouble() || std::trunc(number) != number || number < INT_MIN || number > INT_MAX) {
        fail(QStringLiteral("key \"%1\" is not an integer").arg(key));
        return std::nullopt;
    }
    return int(number);
}

QUuid JsonObjectReader::uuid(const QString& key)
{
    const QString text = string(key);
    if (!ok())
        return {};
    const auto id = parseUuid(text);
    if (!id)
        fail(QStringLiteral("key \"%1\" is not a UUID").arg(key));
    return id.value_or(QUuid());
}

std::optional<QUuid> JsonObjectReader::optionalUuid(const QString& key)
{
    const auto text = optionalString(key);
    if (!text)
        return std::nullopt;
    const auto id = parseUuid(*text);
    if (!id)
        fail(QStringLiteral("key \"%1\" is not a UUID").arg(key));
    // None can mean an absent key or a malformed UUID; only ok() tells the two apart.
    return id;
}

QDateTime JsonObjectReader::date(const QString& key)
{
    const QJsonValue value = required(key);
    if (!ok())
        return {};
    // Beyond about three million years either way a date no longer fits the clock's range.
    constexpr double maxSeconds = 1e14;
    if (!value.isDouble() || std::fabs(value.toDouble()) > maxSeconds) {
        fail(QStringLiteral("key \"%1\" is not a date (seconds since 2001-01-01)").arg(key));
        return {};
    }
    // The limit above keeps this in range: 1e14 seconds become 1e17 ms, far below the qint64
    // maximum of about 9.2e18. Rounding rather than truncating absorbs the small errors of binary
    // fractions.
    const qint64 msecs = std::llround(value.toDouble() * 1000.0);
    return QDateTime::fromMSecsSinceEpoch(referenceDateMSecs + msecs, Qt::UTC);
}

QStringList JsonObjectReader::stringList(const QString& key)
{
    const QJsonValue value = required(key);
    if (!ok())
        return {};
    if (!value.isArray()) {
        fail(QStringLiteral("key \"%1\" is not a list").arg(key));
        return {};
    }
    QStringList list;
    for (const QJsonValue& item : value.toArray()) {
        if (!item.isString()) {
            fail(QStringLiteral("key \"%1\" holds an item that is not a string").arg(key));
            // One bad item discards those already gathered, so a partial list is never returned.
            return {};
        }
        list.append(item.toString());
    }
    return list;
}
