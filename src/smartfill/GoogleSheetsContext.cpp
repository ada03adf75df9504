/*
 * Turns a JSON description of a spreadsheet cell into a GoogleSheetsContext in two ways. decode()
 * is strict: it reads fixed names at the top level and throws when a value has the wrong type.
 * decodeFlexible() searches the whole document for a set of aliases, converts loosely between
 * types and returns none instead of throwing. The strict side is built on present() and the
 * ...IfPresent helpers, the loose side on walk() with one rule per result type. Both fill missing
 * members with defaults and take the current time when there is no timestamp.
 */
#include "smartfill/GoogleSheetsContext.h"

#include "platform/Platform.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLocale>
#include <QVariant>
#include <cmath>
#include <limits>

namespace {

// ---- strict decoding ----------------------------------------------------------------------------

QString typeName(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return QStringLiteral("a Boolean");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("a string");
    case QJsonValue::Array:
        return QStringLiteral("an array");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    // Covers undefined as well as null.
    default:
        return QStringLiteral("null");
    }
}

// Never returns, which is why the decoding helpers can call it as their last statement without
// returning a value.
[[noreturn]] void mismatch(const QString& key, const char* expected, const QJsonValue& found)
{
    const QString text = QStringLiteral("Type mismatch for key \"") + key + QStringLiteral("\": expected ")
        + QString::fromLatin1(expected) + QStringLiteral(", found ") + typeName(found);
    throw GoogleSheetsContextDecodingError(text.toStdString());
}

// The member's value, or none when it is absent or null.
std::optional<QJsonValue> present(const QJsonObject& object, const QString& key)
{
    const auto it = object.constFind(key);
    // An explicit null counts as a missing member, so {"gid": null} decodes like {} and takes the
    // default.
    if (it == object.constEnd() || it->isNull())
        return std::nullopt;
    return QJsonValue(*it);
}

// None means absent and leaves the default to the caller; a present value of another type throws.
// The other ...IfPresent helpers keep the same contract.
std::optional<QString> stringIfPresent(const QJsonObject& object, const QString& key)
{
    const auto value = present(object, key);
    if (!value)
        return std::nullopt;
    if (!value->isString())
        mismatch(key, "a string", *value);
    return value->toString();
}

// A JSON number with an integral value that fits an int; any other present value fails.
std::optional<int> decodeFlexibleIntIfPresent(const QJsonObject& object, const QString& key)
{
    const auto value = present(object, key);
    if (!value)
        return std::nullopt;
    if (value->isDouble()) {
        const double number = value->toDouble();
        // 3.0 is taken as 3, while 3.5, 3000000000 and the string "3" end in the mismatch below.
        // The range is tested before the cast because converting a double that does not fit an int
        // is undefined.
        if (std::trunc(number) == number && number >= std::numeric_limits<int>::min()
            && number <= std::numeric_limits<int>::max())
            return int(number);
    }
    mismatch(key, "an integer", *value);
}

// One element that is not a string fails the whole list. Empty strings are kept, unlike in
// stringListRule().
std::optional<QStringList> stringListIfPresent(const QJsonObject& object, const QString& key)
{
    const auto value = present(object, key);
    if (!value)
        return std::nullopt;
    if (!value->isArray())
        mismatch(key, "an array of strings", *value);
    const QJsonArray array = value->toArray();
    QStringList list;
    list.reserve(array.size());
    // Element references read the strings in place, without a QJsonValue per element.
    for (const auto element : array) {
        if (!element.isString())
            mismatch(key, "an array of strings", QJsonValue(element));
        list.append(element.toString());
    }
    return list;
}

// Takes JSON true and false alone; 1 and "true" are mismatches here, though boolRule() accepts
// them.
std::optional<bool> boolIfPresent(const QJsonObject& object, const QString& key)
{
    const auto value = present(object, key);
    if (!value)
        return std::nullopt;
    if (!value->isBool())
        mismatch(key, "a Boolean", *value);
    return value->toBool();
}

// ---- the deep search of the fallback --------------------------------------------------------------

// What a rule makes of a member named by an alias: nothing usable (the walk goes on), a value, or an
// end of this object's search without a value.
template <typename T>
struct Outcome {
    // endedWithoutValue stops the search of the object that holds the member, but givesResult() is
    // false for it, so the walk of an enclosing object or array moves on to the next sibling.
    enum Kind { nothing, found, endedWithoutValue };
    Kind kind = nothing;
    T value{};

    static Outcome of(T v) { return {found, std::move(v)}; }
    static Outcome ended() { return {endedWithoutValue, T{}}; }
};

// Whether a nested search result stops the walk: only a value does, and only a non-empty list.
template <typename T>
bool givesResult(const Outcome<T>& outcome)
{
    return outcome.kind == Outcome<T>::found;
}
template <>
bool givesResult(const Outcome<QStringList>& outcome)
{
    // An empty list found deeper down does not stop the outer walk, so a later sibling can still
    // supply a filled one.
    return outcome.kind == Outcome<QStringList>::found && !outcome.value.isEmpty();
}

// Depth first, with an object's own members tried before anything nested in them. QJsonObject
// iterates in sorted key order, so when several aliases are present it is the alphabet that
// decides, not their order in keys: "a1Notation" is tried before "activeCell".
template <typename T, typename Rule>
Outcome<T> walk(const QJsonValue& value, const QStringList& keys, const Rule& rule)
{
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            if (!keys.contains(it.key()))
                continue;
            Outcome<T> outcome = rule(it.value());
            // Returns an ended search as well as a value, so neither the remaining aliases nor the
            // nested members of this object are looked at.
            if (outcome.kind != Outcome<T>::nothing)
                return outcome;
        }
        // Goes into every member, including those named by an alias that gave nothing: in {"cell":
        // {"activeCell": "B2"}} the rule cannot use the object under "cell", and this loop then
        // finds B2 inside it.
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            Outcome<T> outcome = walk<T>(it.value(), keys, rule);
            if (givesResult(outcome))
                return outcome;
        }
        return {};
    }
    if (value.isArray()) {
        // Elements are searched in array order, and the first one that yields a result wins.
        for (const QJsonValue& element : value.toArray()) {
            Outcome<T> outcome = walk<T>(element, keys, rule);
            if (givesResult(outcome))
                return outcome;
        }
    }
    return {};
}

QString numberText(const QJsonValue& value)
{
    const QVariant variant = value.toVariant();
    // Integers are printed from their 64-bit form, so a long numeric id keeps all its digits and
    // gets no exponent; the line below would write a large one in scientific notation.
    if (variant.typeId() == QMetaType::LongLong)
        return QString::number(variant.toLongLong());
    return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
}

Outcome<QString> textRule(const QJsonValue& value)
{
    // An empty string is passed over, so another alias or a nested member can still supply the
    // text.
    if (value.isString() && !value.toString().isEmpty())
        return Outcome<QString>::of(value.toString());
    if (value.isBool())
        return Outcome<QString>::of(value.toBool() ? QStringLiteral("1") : QStringLiteral("0"));
    if (value.isDouble())
        return Outcome<QString>::of(numberText(value));
    return {};
}

// A decimal integer with an optional sign and nothing else; none when it does not fit.
std::optional<int> parseInteger(const QString& text)
{
    // The sign is removed just for the digit check; toInt() below gets the text with it.
    const QString digits = text.startsWith(u'+') || text.startsWith(u'-') ? text.mid(1) : text;
    if (digits.isEmpty())
        return std::nullopt;
    // toInt() would tolerate surrounding spaces; this check refuses " 7", a lone sign having been
    // refused above.
    for (const QChar c : digits)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    bool ok = false;
    // Digits alone do not guarantee a fit: "3000000000" gets this far and fails here.
    const int number = text.toInt(&ok, 10);
    return ok ? std::optional(number) : std::nullopt;
}

Outcome<int> intRule(const QJsonValue& value)
{
    if (value.isBool())
        return Outcome<int>::of(value.toBool() ? 1 : 0);
    if (value.isDouble()) {
        // A number whose integer part does not fit is not usable, rather than wrapped around.
        const double whole = std::trunc(value.toDouble());
        // Fractions are cut towards zero, so 7.9 gives 7 and -7.9 gives -7.
        if (whole >= std::numeric_limits<int>::min() && whole <= std::numeric_limits<int>::max())
            return Outcome<int>::of(int(whole));
        return {};
    }
    if (value.isString()) {
        const auto number = parseInteger(value.toString());
        // Text that is no integer ends the search of this object, whereas a number that is too
        // large is merely passed over. With {"activeRow": "x", "row": 4} the result is none, not
        // 4.
        return number ? Outcome<int>::of(*number) : Outcome<int>::ended();
    }
    return {};
}

Outcome<bool> boolRule(const QJsonValue& value)
{
    if (value.isBool())
        return Outcome<bool>::of(value.toBool());
    if (value.isDouble())
        return Outcome<bool>::of(value.toDouble() != 0);
    // Every string gives a value: "YES" is true, and "no", "" or any other text is false, so the
    // search stops at it.
    if (value.isString()) {
        const QString lowered = value.toString().toLower();
        return Outcome<bool>::of(lowered == u"1" || lowered == u"true" || lowered == u"yes");
    }
    return {};
}

// The names under which a header given as an object may carry its text.
const QStringList& headerLabelKeys()
{
    static const QStringList keys = {QStringLiteral("label"), QStringLiteral("name"), QStringLiteral("title"),
                                     QStringLiteral("value"), QStringLiteral("header")};
    return keys;
}

// Collects strings and the labels of objects and skips other elements: ["Name", {"title": "City"},
// 5] gives Name and City.
Outcome<QStringList> stringListRule(const QJsonValue& value)
{
    if (!value.isArray())
        return {};
    const QJsonArray array = value.toArray();
    // True for an empty array too, which makes [] a found, empty list. [5] is not all strings and
    // yields no text, so it counts as nothing and the walk goes on.
    const bool allStrings = std::all_of(array.begin(), array.end(), [](const QJsonValue& e) { return e.isString(); });
    QStringList list;
    for (const QJsonValue& element : array) {
        if (element.isString()) {
            if (!element.toString().isEmpty())
                list.append(element.toString());
        } else if (element.isObject()) {
            // A deep search of its own, again in sorted key order: {"value": "x", "name": "City"}
            // gives City.
            if (const auto label = GoogleSheetsContext::findString(element, headerLabelKeys()))
                list.append(*label);
        }
    }
    if (allStrings || !list.isEmpty())
        return Outcome<QStringList>::of(list);
    return {};
}

} // namespace

// ---- GoogleSheetsContext --------------------------------------------------------------------------

GoogleSheetsContext GoogleSheetsContext::decode(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError) {
        const QString text = QStringLiteral("The data is not valid JSON: ") + error.errorString()
            + QStringLiteral(" at offset ") + QString::number(error.offset);
        throw GoogleSheetsContextDecodingError(text.toStdString());
    }
    if (!document.isObject())
        throw GoogleSheetsContextDecodingError("Type mismatch: expected a JSON object at the top level");
    const QJsonObject object = document.object();

    GoogleSheetsContext context;
    context.app = stringIfPresent(object, QStringLiteral("app")).value_or(context.app);
    context.url = stringIfPresent(object, QStringLiteral("url")).value_or(QString());
    context.spreadsheetId = stringIfPresent(object, QStringLiteral("spreadsheetId")).value_or(QString());
    context.gid = stringIfPresent(object, QStringLiteral("gid")).value_or(QString());
    context.sheetName = stringIfPresent(object, QStringLiteral("sheetName"));
    context.activeCell = stringIfPresent(object, QStringLiteral("activeCell")).value_or(QString());
    context.activeRow = decodeFlexibleIntIfPresent(object, QStringLiteral("activeRow")).value_or(0);
    context.activeColumn = decodeFlexibleIntIfPresent(object, QStringLiteral("activeColumn")).value_or(0);
    context.fieldName = stringIfPresent(object, QStringLiteral("fieldName"));
    // The first name with a non-null value wins, even with an empty list: {"neighboringHeaders":
    // [], "headers": ["A"]} leaves the headers empty. Names after it are not read, so their types
    // are not checked either.
    for (const char* key : {"neighboringHeaders", "headers", "headerValues", "neighboring_headers"}) {
        if (const auto headers = stringListIfPresent(object, QString::fromLatin1(key))) {
            context.neighboringHeaders = *headers;
            break;
        }
    }
    // Has to follow the loop above, since its default depends on the headers found. An explicit
    // false stands even when there are headers.
    context.hasConfirmedTableContext = boolIfPresent(object, QStringLiteral("hasConfirmedTableContext"))
                                           .value_or(!context.neighboringHeaders.isEmpty());
    context.columnExamples = stringListIfPresent(object, QStringLiteral("columnExamples")).value_or(QStringList());
    context.bridgeVersion = stringIfPresent(object, QStringLiteral("bridgeVersion")).value_or(context.bridgeVersion);
    const auto timestamp = stringIfPresent(object, QStringLiteral("timestamp"));
    context.timestamp = timestamp ? *timestamp : currentTimestamp();
    return context;
}

// Gives none for invalid JSON, a top level that is no object, or an object without any of the
// three members tested below; values of unusable types are skipped rather than reported.
std::optional<GoogleSheetsContext> GoogleSheetsContext::decodeFlexible(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue root(document.object());
    const auto list = [](std::initializer_list<const char*> names) {
        QStringList keys;
        for (const char* name : names)
            keys.append(QString::fromLatin1(name));
        return keys;
    };

    GoogleSheetsContext context;
    context.activeCell = findString(root, list({"activeCell", "cell", "a1Notation"})).value_or(QString());
    context.neighboringHeaders =
        findStringArray(root, list({"neighboringHeaders", "headers", "headerValues", "neighboring_headers"}));
    context.fieldName = findString(root, list({"fieldName", "header", "activeHeader", "columnHeader"}));
    // A field name, an active cell or at least one header is required. An object with nothing but
    // a url is rejected here, before the remaining searches are made.
    if (!context.fieldName && context.activeCell.isEmpty() && context.neighboringHeaders.isEmpty())
        return std::nullopt;

    context.app = findString(root, list({"app", "appName"})).value_or(context.app);
    context.url = findString(root, list({"url"})).value_or(QString());
    context.spreadsheetId = findString(root, list({"spreadsheetId", "spreadsheetID"})).value_or(QString());
    context.gid = findString(root, list({"gid", "sheetId", "sheetID"})).value_or(QString());
    context.sheetName = findString(root, list({"sheetName", "tabName"}));
    // Each member is searched for separately, so the row and the column may come from different
    // nested objects.
    context.activeRow = findInt(root, list({"activeRow", "row"})).value_or(0);
    context.activeColumn = findInt(root, list({"activeColumn", "column", "col"})).value_or(0);
    context.hasConfirmedTableContext =
        findBool(root, list({"hasConfirmedTableContext"})).value_or(!context.neighboringHeaders.isEmpty());
    context.columnExamples = findStringArray(root, list({"columnExamples", "examples"}));
    // The substitute text marks a context read this way whose source named no version.
    context.bridgeVersion = findString(root, list({"bridgeVersion"})).value_or(QStringLiteral("flexible-fallback"));
    const auto timestamp = findString(root, list({"timestamp"}));
    context.timestamp = timestamp ? *timestamp : currentTimestamp();
    return context;
}

std::optional<QString> GoogleSheetsContext::findString(const QJsonValue& value, const QStringList& keys)
{
    const auto outcome = walk<QString>(value, keys, textRule);
    return outcome.kind == Outcome<QString>::found ? std::optional(outcome.value) : std::nullopt;
}

// Nothing found and an empty list found look the same to the caller: both give an empty list.
QStringList GoogleSheetsContext::findStringArray(const QJsonValue& value, const QStringList& keys)
{
    return walk<QStringList>(value, keys, stringListRule).value;
}

std::optional<int> GoogleSheetsContext::findInt(const QJsonValue& value, const QStringList& keys)
{
    const auto outcome = walk<int>(value, keys, intRule);
    // A search that ended without a value gives none as well, so decodeFlexible() falls back to 0
    // for a row such as "abc".
    return outcome.kind == Outcome<int>::found ? std::optional(outcome.value) : std::nullopt;
}

std::optional<bool> GoogleSheetsContext::findBool(const QJsonValue& value, const QStringList& keys)
{
    const auto outcome = walk<bool>(value, keys, boolRule);
    return outcome.kind == Outcome<bool>::found ? std::optional(outcome.value) : std::nullopt;
}

QString GoogleSheetsContext::currentTimestamp()
{
    // In UTC and whole seconds, with a trailing Z. A timestamp from the JSON is kept as it came
    // and need not have this form.
    return platform::clock().now().toUTC().toString(Qt::ISODate);
}
