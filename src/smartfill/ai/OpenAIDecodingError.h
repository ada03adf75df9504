#pragma once

#include <QString>
#include <exception>
#include <string>

// A reply of the AI proxy that does not decode as the record expected: not JSON, a required key
// missing, or a value of the wrong type anywhere.
class OpenAIDecodingError : public std::exception {
public:
    // `record` names what was being decoded, `reason` what failed.
    OpenAIDecodingError(const QString& record, const QString& reason);

    QString description() const { return description_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    QString description_;
    std::string what_;
};

class QByteArray;
class QJsonValue;

// The JSON value the data holds; throws OpenAIDecodingError naming `record` when the data is not JSON.
QJsonValue parsedJson(const QByteArray& data, const QString& record);
