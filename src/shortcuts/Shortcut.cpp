#include "shortcuts/Shortcut.h"

#include "platform/keys/KeyTable.h"

#include <QStringList>
#include <cmath>

namespace {

// The largest double that fits an unsigned 64-bit integer.
constexpr double maxUnsigned64 = 18446744073709549568.0;

// A JSON number that is a whole number within [0, limit], or none.
std::optional<quint64> wholeNumber(const QJsonValue& value, double limit)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number < 0 || number > limit || std::floor(number) != number)
        return std::nullopt;
    // Below 2^63 the integer form is exact; above it the double is all there is.
    if (number < 9.2e18)
        return quint64(value.toInteger());
    return quint64(number);
}

} // namespace

QString Shortcut::modifierName(quint64 modifier)
{
    switch (modifier) {
    case ctrl: return QStringLiteral("Ctrl");
    case alt: return QStringLiteral("Alt");
    case shift: return QStringLiteral("Shift");
    case super: return QStringLiteral("Super");
    default: return {};
    }
}

QString Shortcut::displayString() const
{
    QStringList parts;
    // The usual order of Linux desktops: Ctrl, Alt, Shift, Super.
    for (const quint64 modifier : {ctrl, alt, shift, super}) {
        if (modifiers & modifier)
            parts.append(modifierName(modifier));
    }
    QString key = platform::KeyTable::name(keyCode);
    if (key.isEmpty())
        key = QStringLiteral("?(%1)").arg(keyCode);
    parts.append(key);
    return parts.join(QLatin1Char('+'));
}

QString Shortcut::keyEquivalent() const
{
    return platform::KeyTable::menuKey(keyCode);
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
    const auto keyCode = wholeNumber(object.value(QStringLiteral("keyCode")), 65535);
    const auto modifierRaw = wholeNumber(object.value(QStringLiteral("modifierRaw")), maxUnsigned64);
    if (!keyCode || !modifierRaw)
        return std::nullopt;
    return Shortcut(quint16(*keyCode), *modifierRaw);
}
