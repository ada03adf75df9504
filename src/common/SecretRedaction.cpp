#include "common/SecretRedaction.h"

#include <QRegularExpression>

namespace {

QString hexDigits(uint value, int width)
{
    QString pattern;
    const QString digits = QString::number(value, 16).rightJustified(width, u'0');
    for (const QChar digit : digits)
        pattern += digit.isDigit() ? QString(digit) : QStringLiteral("[%1%2]").arg(digit.toLower(), digit.toUpper());
    return pattern;
}

// Every way one UTF-16 unit of the secret may be written in a body.
QString anyForm(QChar c)
{
    QStringList forms{QRegularExpression::escape(QString(c)), QStringLiteral("\\\\u") + hexDigits(c.unicode(), 4),
                      QStringLiteral("&#0*") + QString::number(c.unicode()) + u';',
                      QStringLiteral("&#[xX]0*") + hexDigits(c.unicode(), 1) + u';'};
    QString percent;
    for (const char byte : QString(c).toUtf8())
        percent += u'%' + hexDigits(uchar(byte), 2);
    forms.append(percent);
    if (c == u'/')
        forms.append(QStringLiteral("\\\\/"));
    return QStringLiteral("(?:") + forms.join(u'|') + u')';
}

} // namespace

QString SecretRedaction::redacted(const QString& text, const QString& secret, const QString& replacement)
{
    if (secret.isEmpty() || text.isEmpty())
        return text;
    QString pattern;
    for (const QChar c : secret)
        pattern += anyForm(c);
    QString result = text;
    result.replace(QRegularExpression(pattern), replacement);
    return result;
}
