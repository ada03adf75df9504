#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

// A saved text and the short word that finds it.
struct Snippet {
    QString trigger;
    QString text;

    bool operator==(const Snippet&) const = default;

    // Stored form: {"trigger": ..., "text": ...}.
    QJsonObject toJson() const;
    // Needs both keys with string values; other keys are ignored.
    static std::optional<Snippet> fromJson(const QJsonValue& json);
    // A list as compact JSON: an array of snippet objects in list order.
    static QByteArray encodeList(const QList<Snippet>& snippets);
};
