#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// One item of the preview JSON the model writes into its message text.
struct OpenAIPreviewItem {
    QString label;
    QString value;
    std::optional<bool> isEnabled;
    std::optional<QString> sourceID;
    std::optional<int> rowOffset;
    std::optional<int> columnOffset;

    bool operator==(const OpenAIPreviewItem&) const = default;
};

// {"items":[...]}, decoded from the first choice's message text. Keys not listed are ignored; "items",
// "label" and "value" are required; a value of the wrong type anywhere fails the whole decoding.
struct OpenAIPreviewResponse {
    QList<OpenAIPreviewItem> items;

    bool operator==(const OpenAIPreviewResponse&) const = default;
};

// Throws SmartServiceDecodingError when the data is not such a preview.
OpenAIPreviewResponse decodeOpenAIPreviewResponse(const QByteArray& data);
