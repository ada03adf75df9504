#pragma once

#include "common/DescribedError.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>

// Why a body is not a sheet context; the description goes into the log.
class GoogleSheetsContextDecodingError : public DescribedError {
public:
    explicit GoogleSheetsContextDecodingError(const QString& description)
        : DescribedError(description)
    {
    }
};

// The sheet context that the browser extension posts for the selected cell.
struct GoogleSheetsContext {
    QString app = QStringLiteral("Google Sheets");
    QString url;
    QString spreadsheetId;
    QString gid;
    std::optional<QString> sheetName;
    QString activeCell;
    int activeRow = 0;
    int activeColumn = 0;
    std::optional<QString> fieldName;
    QStringList neighboringHeaders;
    bool hasConfirmedTableContext = false;
    QStringList columnExamples;
    QString bridgeVersion = QStringLiteral("unknown");
    QString timestamp;

    bool operator==(const GoogleSheetsContext&) const = default;

    // The strict decoding: a JSON object whose known members have the expected types; absent or null
    // members take their defaults. Throws GoogleSheetsContextDecodingError.
    static GoogleSheetsContext decode(const QByteArray& json);

    // The fallback for payloads of other shapes: each field is searched for under its aliases anywhere
    // in the JSON. None when the body is not a JSON object or names no cell, field or headers.
    static std::optional<GoogleSheetsContext> decodeFlexible(const QByteArray& json);

    // The deep searches of the fallback (depth first, own members before nested values).
    static std::optional<QString> findString(const QJsonValue& value, const QStringList& keys);
    static QStringList findStringArray(const QJsonValue& value, const QStringList& keys);
    static std::optional<int> findInt(const QJsonValue& value, const QStringList& keys);
    static std::optional<bool> findBool(const QJsonValue& value, const QStringList& keys);

    // The current time as an ISO 8601 UTC text ("2026-01-31T12:00:00Z"), the default timestamp.
    static QString currentTimestamp();
};
