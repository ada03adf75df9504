#include "common/SecretRedaction.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

namespace {

// Characters that show nothing, which a peer may put between the secret's characters: the soft hyphen,
// the combining grapheme joiner, the Mongolian vowel separator, zero-width spaces and joiners, direction
// marks, embeddings and isolates, the word joiner and invisible operators, the byte order mark.
constexpr char32_t invisibles[] = {0x00AD, 0x034F, 0x180E, 0x200B, 0x200C, 0x200D, 0x200E, 0x200F,
                                   0x202A, 0x202B, 0x202C, 0x202D, 0x202E, 0x2060, 0x2061, 0x2062,
                                   0x2063, 0x2064, 0x2066, 0x2067, 0x2068, 0x2069, 0xFEFF};

bool isInvisible(char32_t c)
{
    return std::find(std::begin(invisibles), std::end(invisibles), c) != std::end(invisibles);
}

QString hexDigits(uint value, int width)
{
    QString pattern;
    const QString digits = QString::number(value, 16).rightJustified(width, u'0');
    for (const QChar digit : digits)
        pattern += digit.isDigit() ? QString(digit) : QStringLiteral("[%1%2]").arg(digit.toLower(), digit.toUpper());
    return pattern;
}

// Every way one character may be written in a body. A character reference ends at its ';' or, as
// browsers read it, where its digits end.
QString anyForm(char32_t c)
{
    // Not through the UTF-32 decoder, which drops a byte order mark.
    const QString text = QStringView(QChar::fromUcs4(c)).toString();
    QString json;
    for (const QChar unit : text)
        json += QStringLiteral("\\\\u") + hexDigits(unit.unicode(), 4);
    QString percent;
    for (const char byte : text.toUtf8())
        percent += u'%' + hexDigits(uchar(byte), 2);
    QStringList forms{QRegularExpression::escape(text), json, percent,
                      QStringLiteral("&#0*%1(?![0-9]);?").arg(uint(c)),
                      QStringLiteral("&#[xX]0*%1(?![0-9a-fA-F]);?").arg(hexDigits(uint(c), 1))};
    if (c == U'/')
        forms.append(QStringLiteral("\\\\/"));
    return QStringLiteral("(?:") + forms.join(u'|') + u')';
}

// Any run of invisible characters, in any form, named references included.
QString invisibleRun()
{
    QStringList forms{QStringLiteral("&shy;?"), QStringLiteral("&(?:zwj|zwnj|lrm|rlm);")};
    for (const char32_t c : invisibles)
        forms.append(anyForm(c));
    return QStringLiteral("(?:") + forms.join(u'|') + QStringLiteral(")*");
}

QRegularExpression secretPattern(const QString& secret)
{
    static const QString gap = invisibleRun();
    QString pattern = QStringLiteral("(?(DEFINE)(?<gap>") + gap + QStringLiteral("))");
    const QList<uint> characters = secret.toUcs4();
    for (qsizetype i = 0; i < characters.size(); ++i)
        pattern += (i > 0 ? QStringLiteral("(?&gap)") : QString()) + anyForm(characters.at(i));
    return QRegularExpression(pattern);
}

// Whether no occurrence of the secret can take in a character of the mark: the mark holds none, no
// form of a character can begin inside it, and one begun before it, or the secret's own characters,
// cannot reach into its first or last character. Taking an occurrence out then never makes another.
bool isSafeMark(const QString& mark, const QString& secret, const QRegularExpression& pattern)
{
    if (mark.isEmpty() || pattern.match(mark).hasMatch())
        return false;
    for (const uint c : mark.toUcs4()) {
        if (c == U'\\' || c == U'&' || c == U'%' || isInvisible(c))
            return false;
    }
    const QChar first = mark.front();
    const QChar last = mark.back();
    const bool continuesAForm = first.isLetterOrNumber() || first == u'#' || first == u';' || first == u'/';
    return !continuesAForm && !secret.contains(first) && !secret.contains(last);
}

QString safeMark(const QString& preferred, const QString& secret, const QRegularExpression& pattern)
{
    const QString candidates[] = {preferred, QString::fromLatin1(SecretRedaction::defaultMark),
                                  QStringLiteral("\u2039token\u203A"), QStringLiteral("(token)"),
                                  QStringLiteral("{token}"), QStringLiteral("\u2588")};
    for (const QString& candidate : candidates) {
        if (isSafeMark(candidate, secret, pattern))
            return candidate;
    }
    return {};
}

} // namespace

QString SecretRedaction::redacted(const QString& text, const QString& secret, const QString& mark)
{
    QString chosen;
    return redacted(text, secret, mark, chosen);
}

bool SecretRedaction::holdsNothingElse(const QString& text, const QString& secret)
{
    QString mark;
    const QString result = redacted(text, secret, QString::fromLatin1(defaultMark), mark);
    return result != text && QString(result).remove(mark).trimmed().isEmpty();
}

QString SecretRedaction::redacted(const QString& text, const QString& secret, const QString& mark, QString& chosen)
{
    if (secret.isEmpty() || text.isEmpty())
        return text;
    const QRegularExpression pattern = secretPattern(secret);
    chosen = safeMark(mark, secret, pattern);
    // Neither a pattern that cannot be used nor a secret that every mark could help make up may let
    // the text through.
    if (!pattern.isValid() || chosen.isEmpty()) {
        chosen = QString::fromLatin1(defaultMark);
        return chosen;
    }
    // With a safe mark one pass takes every occurrence out; the passes after it only make sure.
    constexpr int maxPasses = 4;
    QString result = text;
    for (int pass = 0; pattern.match(result).hasMatch(); ++pass) {
        if (pass == maxPasses)
            return chosen;
        result.replace(pattern, chosen);
    }
    return result;
}
