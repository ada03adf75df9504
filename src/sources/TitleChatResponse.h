#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <exception>
#include <string>

// The proxy's reply to a title request, and the title object inside its first message. Only decoded;
// keys not listed are ignored, every listed key is required.
struct TitleMessage {
    QString content;

    bool operator==(const TitleMessage&) const = default;
};

struct TitleChoice {
    TitleMessage message;

    bool operator==(const TitleChoice&) const = default;
};

struct TitleChatResponse {
    QList<TitleChoice> choices;

    bool operator==(const TitleChatResponse&) const = default;
};

struct TitleResponse {
    QString title;

    bool operator==(const TitleResponse&) const = default;
};

// A reply that is not the record expected: not a JSON object, a key missing, a value of the wrong type.
class TitleDecodingError : public std::exception {
public:
    explicit TitleDecodingError(const QString& description);

    QString description() const { return description_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    QString description_;
    std::string what_;
};

// Both throw TitleDecodingError.
TitleChatResponse decodeTitleChatResponse(const QByteArray& data);
TitleResponse decodeTitleResponse(const QByteArray& data);
