#pragma once

#include <QByteArray>
#include <QString>

// The title object that the model writes as the content of its first chat choice. Only decoded; keys
// not listed are ignored, every listed key is required.
struct TitleResponse {
    QString title;

    bool operator==(const TitleResponse&) const = default;
};

// Throws SmartServiceDecodingError when the data is not such an object.
TitleResponse decodeTitleResponse(const QByteArray& data);
