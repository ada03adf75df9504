/*
 * Formats addresses and lists of texts for log lines, dropping credentials and escaping quoted
 * text.
 */
#include "common/LogText.h"

#include "platform/runtime/Log.h"

namespace LogText {

namespace {

QString quoted(QString text)
{
    // Backslashes go first; doubled after the quotes, they would include those just added.
    text.replace(u'\\', QStringLiteral("\\\\"));
    text.replace(u'"', QStringLiteral("\\\""));
    return u'"' + platform::Log::escaped(text) + u'"';
}

} // namespace

QString address(const QUrl& url)
{
    return url.toString(QUrl::RemoveUserInfo | QUrl::FullyEncoded);
}

QString quotedList(const QStringList& texts)
{
    QStringList quotedTexts;
    for (const QString& text : texts)
        quotedTexts.append(quoted(text));
    return u'[' + quotedTexts.join(QStringLiteral(", ")) + u']';
}

} // namespace LogText
