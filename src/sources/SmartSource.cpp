#include "sources/SmartSource.h"

#include "common/JsonObjectReader.h"

QString rawValue(SmartSourceType type)
{
    switch (type) {
    case SmartSourceType::text:
        return QStringLiteral("text");
    case SmartSourceType::url:
        return QStringLiteral("url");
    case SmartSourceType::page:
        return QStringLiteral("page");
    case SmartSourceType::unknown:
        return QStringLiteral("unknown");
    }
    return {};
}

std::optional<SmartSourceType> smartSourceTypeFromRawValue(const QString& raw)
{
    for (SmartSourceType type : {SmartSourceType::text, SmartSourceType::url, SmartSourceType::page,
                                 SmartSourceType::unknown}) {
        if (rawValue(type) == raw)
            return type;
    }
    return std::nullopt;
}

QJsonObject toJson(const SmartSource& source)
{
    QJsonObject json{
        {QStringLiteral("id"), uuidJson(source.id)},
        {QStringLiteral("type"), rawValue(source.type)},
        {QStringLiteral("title"), source.title},
        {QStringLiteral("preview"), source.preview},
        {QStringLiteral("rawText"), source.rawText},
        {QStringLiteral("createdAt"), referenceDateJson(source.createdAt)},
    };
    if (source.sourceURL)
        json.insert(QStringLiteral("sourceURL"), *source.sourceURL);
    return json;
}

std::optional<SmartSource> smartSourceFromJson(const QJsonValue& json, QString* error)
{
    JsonObjectReader reader(json);
    SmartSource source;
    source.id = reader.uuid(QStringLiteral("id"));
    const QString type = reader.string(QStringLiteral("type"));
    source.title = reader.string(QStringLiteral("title"));
    source.preview = reader.string(QStringLiteral("preview"));
    source.rawText = reader.string(QStringLiteral("rawText"));
    source.sourceURL = reader.optionalString(QStringLiteral("sourceURL"));
    source.createdAt = reader.date(QStringLiteral("createdAt"));
    if (reader.ok()) {
        if (const auto known = smartSourceTypeFromRawValue(type))
            source.type = *known;
        else
            reader.fail(QStringLiteral("key \"type\" has the unknown value \"%1\"").arg(type));
    }
    return reader.result(std::move(source), error);
}
