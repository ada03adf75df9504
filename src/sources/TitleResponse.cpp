/*
 * Reads the title from the JSON data; the reader only notes a failed read, so its state is checked
 * before the title is returned.
 */
#include "sources/TitleResponse.h"

#include "account/SmartServiceDecodingError.h"
#include "common/JsonObjectReader.h"

TitleResponse decodeTitleResponse(const QByteArray& data)
{
    const QString record = QStringLiteral("TitleResponse");
    JsonObjectReader reader(SmartServiceDecodingError::parsedJson(data, record));
    const QString title = reader.string(QStringLiteral("title"));
    if (!reader.ok())
        throw SmartServiceDecodingError(record, reader.error());
    return TitleResponse{title};
}
