/*
 * Turns a key code with modifier bits into a display text, a key equivalent or JSON, and reads the
 * JSON back. Display looks for a special name first, then for the key's character, and last shows
 * the bare number. keyEquivalent() has its own table for special keys but shares keyDescription()
 * for the rest, so a change there affects both texts.
 */
#include "app/shortcuts/Shortcut.h"

#include <QStringList>
#include <cmath>

namespace {

// The named keys of the shortcut model's key numbering (ANSI layout). Every other code has no name.
QString keyDescription(quint16 keyCode)
{
    // The codes follow no alphabetical or numerical order (22 is "6" but 23 is "5"), so a name
    // cannot be computed from its neighbour. Gaps such as 10 fall through to the empty result.
    switch (keyCode) {
    case 0: return QStringLiteral("A");
    case 1: return QStringLiteral("S");
    case 2: return QStringLiteral("D");
    case 3: return QStringLiteral("F");
    case 4: return QStringLiteral("H");
    case 5: return QStringLiteral("G");
    case 6: return QStringLiteral("Z");
    case 7: return QStringLiteral("X");
    case 8: return QStringLiteral("C");
    case 9: return QStringLiteral("V");
    case 11: return QStringLiteral("B");
    case 12: return QStringLiteral("Q");
    case 13: return QStringLiteral("W");
    case 14: return QStringLiteral("E");
    case 15: return QStringLiteral("R");
    case 16: return QStringLiteral("Y");
    case 17: return QStringLiteral("T");
    case 18: return QStringLiteral("1");
    case 19: return QStringLiteral("2");
    case 20: return QStringLiteral("3");
    case 21: return QStringLiteral("4");
    case 22: return QStringLiteral("6");
    case 23: return QStringLiteral("5");
    case 24: return QStringLiteral("=");
    case 25: return QStringLiteral("9");
    case 26: return QStringLiteral("7");
    case 27: return QStringLiteral("-");
    case 28: return QStringLiteral("8");
    case 29: return QStringLiteral("0");
    case 30: return QStringLiteral("]");
    case 31: return QStringLiteral("O");
    case 32: return QStringLiteral("U");
    case 33: return QStringLiteral("[");
    case 34: return QStringLiteral("I");
    case 35: return QStringLiteral("P");
    case 37: return QStringLiteral("L");
    case 38: return QStringLiteral("J");
    case 39: return QStringLiteral("'");
    case 40: return QStringLiteral("K");
    case 41: return QStringLiteral(";");
    case 42: return QStringLiteral("\\");
    case 43: return QStringLiteral(",");
    case 44: return QStringLiteral("/");
    case 45: return QStringLiteral("N");
    case 46: return QStringLiteral("M");
    case 47: return QStringLiteral(".");
    case 50: return QStringLiteral("`");
    default: return {};
    }
}

// The keys whose name is not their character, as a Linux keyboard labels them.
QString specialKeyName(quint16 keyCode)
{
    switch (keyCode) {
    // Two different codes share this label, so a display text cannot be turned back into a key
    // code.
    case 36:
    case 76: return QStringLiteral("Enter");
    case 48: return QStringLiteral("Tab");
    case 49: return QStringLiteral("Space");
    case 51: return QStringLiteral("Backspace");
    case 53: return QStringLiteral("Esc");
    case 123: return QStringLiteral("\u2190");
    case 124: return QStringLiteral("\u2192");
    case 125: return QStringLiteral("\u2193");
    case 126: return QStringLiteral("\u2191");
    default: return {};
    }
}

// The largest double that fits an unsigned 64-bit integer.
constexpr double maxUnsigned64 = 18446744073709549568.0;

// A JSON number that is a whole number within [0, limit], or none.
std::optional<quint64> wholeNumber(const QJsonValue& value, double limit)
{
    if (!value.isDouble())
        return std::nullopt;
    // Good enough for the range checks, but a double rounds 9007199254740993 to 9007199254740992,
    // so smaller numbers are returned from the integer form instead.
    const double number = value.toDouble();
    // The range is tested before any conversion, because casting a double that does not fit the
    // integer type is undefined. The floor comparison turns away fractions such as 3.5.
    if (number < 0 || number > limit || std::floor(number) != number)
        return std::nullopt;
    // Below 2^63 the integer form is exact; above it the double is all there is.
    if (number < 9.2e18)
        return quint64(value.toInteger());
    // Fits because of the limit: the largest one used is 2^64 - 2048, and the next double above it
    // is 2^64 itself, one too many for 64 bits.
    return quint64(number);
}

} // namespace

QString Shortcut::modifierName(quint64 modifier)
{
    // Matches one modifier at a time; a combination gives an empty text. Note that command reads
    // as Ctrl, while control reads as Super.
    switch (modifier) {
    case command: return QStringLiteral("Ctrl");
    case option: return QStringLiteral("Alt");
    case shift: return QStringLiteral("Shift");
    case control: return QStringLiteral("Super");
    default: return {};
    }
}

QString Shortcut::displayString() const
{
    QStringList parts;
    // The usual order of Linux desktops: Ctrl, Alt, Shift, Super.
    for (const quint64 modifier : {command, option, shift, control}) {
        // Bits other than these four are left out of the text without notice.
        if (modifiers & modifier)
            parts.append(modifierName(modifier));
    }
    // Code 8 with command and option gives "Ctrl+Alt+C", code 123 with shift gives "Shift+←", and
    // code 200 alone, found in neither table, gives "?(200)".
    QString key = specialKeyName(keyCode);
    if (key.isEmpty())
        key = keyDescription(keyCode).toUpper();
    if (key.isEmpty())
        key = QStringLiteral("?(%1)").arg(keyCode);
    parts.append(key);
    return parts.join(QLatin1Char('+'));
}

QString Shortcut::keyEquivalent() const
{
    // Keys without a printable character get a control character or a private-use code point from
    // 0xF700 up. The others get their lower-case name, so code 8 gives "c". The result is empty
    // only for a code in neither this table nor keyDescription(), which callers use as the sign
    // that a key has no equivalent.
    switch (keyCode) {
    case 36:
    case 76: return QString(QChar(0x000D));
    case 48: return QString(QChar(0x0009));
    case 49: return QString(QChar(0x0020));
    case 51: return QString(QChar(0x0008));
    case 53: return QString(QChar(0x001B));
    case 115: return QString(QChar(0xF729));
    case 116: return QString(QChar(0xF72C));
    case 117: return QString(QChar(0xF728));
    case 119: return QString(QChar(0xF72B));
    case 121: return QString(QChar(0xF72D));
    case 123: return QString(QChar(0xF702));
    case 124: return QString(QChar(0xF703));
    case 125: return QString(QChar(0xF701));
    case 126: return QString(QChar(0xF700));
    default: return keyDescription(keyCode).toLower();
    }
}

QJsonObject Shortcut::toJson() const
{
    return QJsonObject{
        {QStringLiteral("keyCode"), qint64(keyCode)},
        {QStringLiteral("modifierRaw"), qint64(modifiers)},
    };
}

std::optional<Shortcut> Shortcut::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject object = json.toObject();
    // 65535 is the largest quint16, so the cast at the end loses nothing, and 65536 is refused
    // instead of wrapping to 0.
    const auto keyCode = wholeNumber(object.value(QStringLiteral("keyCode")), 65535);
    const auto modifierRaw = wholeNumber(object.value(QStringLiteral("modifierRaw")), maxUnsigned64);
    // A missing field is not a number and so ends here too; a half-read shortcut is never
    // returned.
    if (!keyCode || !modifierRaw)
        return std::nullopt;
    return Shortcut(quint16(*keyCode), *modifierRaw);
}
