#include "sources/SmartSource.h"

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
