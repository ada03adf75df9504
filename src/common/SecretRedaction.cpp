#include "common/SecretRedaction.h"

#include <QList>
#include <QVarLengthArray>
#include <algorithm>
#include <optional>

namespace {

// Characters that show nothing, which a peer may put between the secret's characters: the soft hyphen,
// the combining grapheme joiner, the Mongolian vowel separator, zero-width spaces and joiners, direction
// marks, embeddings and isolates, the word joiner and invisible operators, the byte order mark.
constexpr char32_t invisibles[] = {0x00AD, 0x034F, 0x180E, 0x200B, 0x200C, 0x200D, 0x200E, 0x200F,
                                   0x202A, 0x202B, 0x202C, 0x202D, 0x202E, 0x2060, 0x2061, 0x2062,
                                   0x2063, 0x2064, 0x2066, 0x2067, 0x2068, 0x2069, 0xFEFF};

// The named references of invisible characters (a soft hyphen's also without its ';', as browsers read it).
const struct {
    const char16_t* name;
    char32_t character;
} namedInvisibles[] = {{u"&shy;", 0x00AD}, {u"&shy", 0x00AD},  {u"&zwnj;", 0x200C},
                       {u"&zwj;", 0x200D}, {u"&lrm;", 0x200E}, {u"&rlm;", 0x200F}};

bool isInvisible(char32_t c)
{
    return std::find(std::begin(invisibles), std::end(invisibles), c) != std::end(invisibles);
}

// One way of reading the text at a position: the character written there and where its writing ends.
struct Reading {
    char32_t character;
    qsizetype end;
};
using Readings = QVarLengthArray<Reading, 4>;
using Positions = QVarLengthArray<qsizetype, 8>;

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// The number of `digits` hex digits at `at`; none when they are not all there.
std::optional<uint> hexNumber(QStringView text, qsizetype at, int digits)
{
    if (at + digits > text.size())
        return std::nullopt;
    uint value = 0;
    for (int i = 0; i < digits; ++i) {
        const int digit = hexValue(text.at(at + i));
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + uint(digit);
    }
    return value;
}

// A JSON escape: \uXXXX (a surrogate pair as two), \/, \\ or \".
std::optional<Reading> jsonEscape(QStringView text, qsizetype at)
{
    if (at + 1 >= text.size())
        return std::nullopt;
    const QChar next = text.at(at + 1);
    if (next == u'/' || next == u'\\' || next == u'"')
        return Reading{next.unicode(), at + 2};
    if (next != u'u')
        return std::nullopt;
    const std::optional<uint> unit = hexNumber(text, at + 2, 4);
    if (!unit)
        return std::nullopt;
    if (QChar::isHighSurrogate(*unit) && text.mid(at + 6).startsWith(u"\\u")) {
        if (const std::optional<uint> low = hexNumber(text, at + 8, 4); low && QChar::isLowSurrogate(*low))
            return Reading{QChar::surrogateToUcs4(char16_t(*unit), char16_t(*low)), at + 12};
    }
    return Reading{*unit, at + 6};
}

// A numeric character reference, decimal or hexadecimal, ending at its ';' or where its digits end.
std::optional<Reading> numericReference(QStringView text, qsizetype at)
{
    if (!text.mid(at).startsWith(u"&#"))
        return std::nullopt;
    const bool hex = at + 2 < text.size() && (text.at(at + 2) == u'x' || text.at(at + 2) == u'X');
    qsizetype end = at + (hex ? 3 : 2);
    const qsizetype digitsStart = end;
    quint64 value = 0;
    for (; end < text.size(); ++end) {
        const int digit = hex ? hexValue(text.at(end)) : (text.at(end).isDigit() ? text.at(end).digitValue() : -1);
        if (digit < 0 || text.at(end).unicode() > 0x7F)
            break;
        value = std::min<quint64>(value * (hex ? 16 : 10) + quint64(digit), 0x110000);
    }
    if (end == digitsStart || value > 0x10FFFF)
        return std::nullopt;
    if (end < text.size() && text.at(end) == u';')
        ++end;
    return Reading{char32_t(value), end};
}

// A character percent-encoded as its UTF-8 bytes.
std::optional<Reading> percentEncoded(QStringView text, qsizetype at)
{
    const std::optional<uint> lead = text.at(at) == u'%' ? hexNumber(text, at + 1, 2) : std::nullopt;
    if (!lead)
        return std::nullopt;
    const int continuations = *lead < 0x80 ? 0 : *lead >= 0xF0 ? 3 : *lead >= 0xE0 ? 2 : *lead >= 0xC0 ? 1 : -1;
    if (continuations < 0)
        return std::nullopt;
    char32_t character = continuations == 0 ? *lead : (*lead & (0x3F >> continuations));
    qsizetype end = at + 3;
    for (int i = 0; i < continuations; ++i, end += 3) {
        const std::optional<uint> byte = end < text.size() && text.at(end) == u'%' ? hexNumber(text, end + 1, 2)
                                                                                 : std::nullopt;
        if (!byte || (*byte & 0xC0) != 0x80)
            return std::nullopt;
        character = (character << 6) | (*byte & 0x3F);
    }
    return Reading{character, end};
}

// Every way of reading one character at the position: as written, and as any escape that begins there.
Readings readingsAt(QStringView text, qsizetype at)
{
    Readings readings;
    const QChar c = text.at(at);
    if (c.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate())
        readings.append({QChar::surrogateToUcs4(c, text.at(at + 1)), at + 2});
    else
        readings.append({c.unicode(), at + 1});
    std::optional<Reading> escaped;
    if (c == u'\\')
        escaped = jsonEscape(text, at);
    else if (c == u'&')
        escaped = numericReference(text, at);
    else if (c == u'%')
        escaped = percentEncoded(text, at);
    if (escaped)
        readings.append(*escaped);
    if (c == u'&') {
        for (const auto& named : namedInvisibles) {
            const QStringView name(named.name);
            if (text.mid(at).startsWith(name))
                readings.append({named.character, at + name.size()});
        }
    }
    return readings;
}

void addOnce(Positions& positions, qsizetype position)
{
    if (!positions.contains(position))
        positions.append(position);
}

// The positions, and every position a run of invisible characters after one of them reaches.
void addInvisibleRuns(QStringView text, Positions& positions)
{
    for (qsizetype i = 0; i < positions.size(); ++i) {
        if (positions.at(i) >= text.size())
            continue;
        for (const Reading& reading : readingsAt(text, positions.at(i))) {
            if (isInvisible(reading.character))
                addOnce(positions, reading.end);
        }
    }
}

// Where an occurrence of the secret that begins at `start` ends (its longest writing); none when none
// begins there.
std::optional<qsizetype> occurrenceEnd(QStringView text, qsizetype start, const QList<uint>& secret)
{
    Positions positions{start};
    for (qsizetype i = 0; i < secret.size(); ++i) {
        if (i > 0)
            addInvisibleRuns(text, positions);
        Positions next;
        for (const qsizetype position : positions) {
            if (position >= text.size())
                continue;
            for (const Reading& reading : readingsAt(text, position)) {
                if (reading.character == secret.at(i))
                    addOnce(next, reading.end);
            }
        }
        if (next.isEmpty())
            return std::nullopt;
        positions = next;
    }
    return *std::max_element(positions.begin(), positions.end());
}

// The text with every occurrence found in one pass from the start replaced by the mark.
QString replacedOnce(const QString& text, const QList<uint>& secret, const QString& mark, bool& found)
{
    QString result;
    qsizetype copiedUpTo = 0;
    for (qsizetype start = 0; start < text.size();) {
        if (const std::optional<qsizetype> end = occurrenceEnd(text, start, secret)) {
            result.append(QStringView(text).mid(copiedUpTo, start - copiedUpTo)).append(mark);
            copiedUpTo = start = *end;
            found = true;
        } else {
            ++start;
        }
    }
    return found ? result.append(QStringView(text).mid(copiedUpTo)) : text;
}

bool holdsSecret(const QString& text, const QList<uint>& secret)
{
    for (qsizetype start = 0; start < text.size(); ++start) {
        if (occurrenceEnd(text, start, secret))
            return true;
    }
    return false;
}

// Whether no occurrence of the secret can take in a character of the mark: the mark holds none, no
// escape can begin inside it, and one begun before it, or the secret's own characters, cannot reach into
// its first or last character. Taking an occurrence out then never makes another.
bool isSafeMark(const QString& mark, const QString& secret, const QList<uint>& characters)
{
    if (mark.isEmpty() || holdsSecret(mark, characters))
        return false;
    for (const uint c : mark.toUcs4()) {
        if (c == U'\\' || c == U'&' || c == U'%' || isInvisible(c))
            return false;
    }
    const QChar first = mark.front();
    const QChar last = mark.back();
    const bool continuesAnEscape =
        first.isLetterOrNumber() || first == u'#' || first == u';' || first == u'/' || first == u'"' || first == u'\\';
    return !continuesAnEscape && !secret.contains(first) && !secret.contains(last);
}

QString safeMark(const QString& preferred, const QString& secret, const QList<uint>& characters)
{
    const QString candidates[] = {preferred, QString::fromLatin1(SecretRedaction::defaultMark),
                                  QStringLiteral("\u2039token\u203A"), QStringLiteral("(token)"),
                                  QStringLiteral("{token}"), QStringLiteral("\u2588")};
    for (const QString& candidate : candidates) {
        if (isSafeMark(candidate, secret, characters))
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
    const QList<uint> characters = secret.toUcs4();
    chosen = safeMark(mark, secret, characters);
    // A secret that every mark could help make up must not let the text through.
    if (chosen.isEmpty()) {
        chosen = QString::fromLatin1(defaultMark);
        return chosen;
    }
    // With a safe mark one pass takes every occurrence out; the passes after it only make sure.
    constexpr int maxPasses = 4;
    QString result = text;
    for (int pass = 0;; ++pass) {
        bool found = false;
        result = replacedOnce(result, characters, chosen, found);
        if (!found)
            return result;
        if (pass == maxPasses)
            return chosen;
    }
}
