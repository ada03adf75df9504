#include "common/LogText.h"

namespace LogText {

namespace {

QString quoted(QString text)
{
    text.replace(u'\\', QStringLiteral("\\\\"));
    text.replace(u'"', QStringLiteral("\\\""));
    text.replace(u'\n', QStringLiteral("\\n"));
    text.replace(u'\r', QStringLiteral("\\r"));
    text.replace(u'\t', QStringLiteral("\\t"));
    return u'"' + text + u'"';
}

} // namespace

QString quotedList(const QStringList& texts)
{
    QStringList quotedTexts;
    for (const QString& text : texts)
        quotedTexts.append(quoted(text));
    return u'[' + quotedTexts.join(QStringLiteral(", ")) + u']';
}

} // namespace LogText
