#pragma once

#include "common/DescribedError.h"

#include <QString>

class QByteArray;
class QJsonValue;

// A reply of the maker's service, or of a model behind its AI proxy, that does not decode as the record
// expected: not JSON, a required key missing, or a value of the wrong type anywhere.
class SmartServiceDecodingError : public DescribedError {
public:
    // `record` names what was being decoded, `reason` what failed.
    SmartServiceDecodingError(const QString& record, const QString& reason);

    // The JSON value the data holds, undefined when it is JSON but no object; throws naming `record`
    // when the data is not JSON.
    static QJsonValue parsedJson(const QByteArray& data, const QString& record);
};
