#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QList>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>
#include <type_traits>

// The JSON forms of identifiers and dates that the stored records share: a UUID is its 36-character
// hyphenated text in upper case, a date the seconds since 2001-01-01 00:00:00 UTC with fraction.
QJsonValue uuidJson(const QUuid& id);
QJsonValue referenceDateJson(const QDateTime& date);
// The UUID written in the 36-character hyphenated form (either case), else none.
std::optional<QUuid> uuidFromText(const QString& text);

// Strict reading of one JSON object, field by field: a required key that is missing or of the wrong
// type, or an optional key of the wrong type, fails the whole object. The first failure is kept and
// later reads return empty values, so a decoder reads every field and checks `ok()` once at the end.
// Keys the reader is not asked for are ignored.
class JsonObjectReader {
public:
    explicit JsonObjectReader(const QJsonValue& value);

    bool ok() const { return error_.isEmpty(); }
    // What failed, naming the key; empty while everything read so far was fine.
    const QString& error() const { return error_; }
    // Records a failure found by the caller (for example an unknown raw value).
    void fail(const QString& message);
    // The decoded record when every read succeeded; otherwise none, with the failure put into `error`.
    template <typename T>
    std::optional<T> result(T value, QString* error) const
    {
        if (ok())
            return value;
        if (error)
            *error = error_;
        return std::nullopt;
    }

    QString string(const QString& key);
    std::optional<QString> optionalString(const QString& key);
    bool boolean(const QString& key);
    std::optional<bool> optionalBoolean(const QString& key);
    int integer(const QString& key);
    std::optional<int> optionalInteger(const QString& key);
    QUuid uuid(const QString& key);
    std::optional<QUuid> optionalUuid(const QString& key);
    QDateTime date(const QString& key);
    QStringList stringList(const QString& key);
    // A required list of records, each read by `decode` (a JSON value and an error slot in, an optional
    // record out); one record that fails fails the whole object, naming the key.
    template <typename Decode>
    auto list(const QString& key, Decode decode)
    {
        QList<typename std::invoke_result_t<Decode, const QJsonValue&, QString*>::value_type> records;
        const QJsonValue value = required(key);
        if (!ok())
            return records;
        if (!value.isArray()) {
            fail(QStringLiteral("key \"%1\" is not a list").arg(key));
            return records;
        }
        QString inner;
        for (const QJsonValue& item : value.toArray()) {
            auto record = decode(item, &inner);
            if (!record) {
                fail(QStringLiteral("key \"%1\": ").arg(key) + inner);
                return decltype(records)();
            }
            records.append(std::move(*record));
        }
        return records;
    }
    // The member itself, for nested records and lists; fails when it is missing or null.
    QJsonValue required(const QString& key);
    // The member, or none when it is missing or null.
    std::optional<QJsonValue> optional(const QString& key);

private:
    QJsonObject object_;
    QString error_;
};
