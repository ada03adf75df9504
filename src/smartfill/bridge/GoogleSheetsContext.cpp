/*
 * Turns a JSON body into a GoogleSheetsContext in two independent ways. The strict way reads
 * top-level members through the IfPresent helpers, which treat null as absent and throw on a wrong
 * type. The flexible way copies the parsed JSON into a JsonTree and walks it recursively for one
 * field at a time, with a rule per result type deciding which JSON values are usable. Tree nodes
 * link to each other by pointer and cache header labels, so the tree must outlive its searches,
 * while results are copied out. Both ways must read the headers before the confirmed flag, whose
 * default depends on them.
 */
#include "smartfill/bridge/GoogleSheetsContext.h"

#include "platform/Clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLocale>
#include <QVariant>
#include <cmath>
#include <deque>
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
    default:
        return QStringLiteral("null");
    }
}

// Builds the message from the key, the expected type and the type found, without the offending
// value itself. Since it never returns, callers need no return statement after it.
[[noreturn]] void mismatch(const QString& key, const char* expected, const QJsonValue& found)
{
    const QString text = QStringLiteral("Type mismatch for key \"") + key + QStringLiteral("\": expected ")
        + QString::fromLatin1(expected) + QStringLiteral(", found ") + typeName(found);
    throw GoogleSheetsContextDecodingError(text);
}

// The member's value, or none when it is absent or null.
std::optional<QJsonValue> present(const QJsonObject& object, const QString& key)
{
    const auto it = object.constFind(key);
    // Null is folded into absent here, so the typed readers below give it the default instead of
    // reporting a mismatch.
    if (it == object.constEnd() || it->isNull())
        return std::nullopt;
    return QJsonValue(*it);
}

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
        // 7.0 gives 7, while 7.5, 1e10 and the string "7" fall through to the mismatch. The range
        // is tested before the cast because converting a double that does not fit an int is
        // undefined.
        const double number = value->toDouble();
        if (std::trunc(number) == number && number >= std::numeric_limits<int>::min()
            && number <= std::numeric_limits<int>::max())
            return int(number);
    }
    mismatch(key, "an integer", *value);
}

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
        // One element of another type, null included, rejects the whole array: ["A", null] throws
        // instead of giving ["A"]. Empty strings are kept, unlike in the flexible search.
        if (!element.isString())
            mismatch(key, "an array of strings", QJsonValue(element));
        list.append(element.toString());
    }
    return list;
}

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

// The parsed JSON as a tree of nodes that can be told apart, so that the label search of a header
// object runs once per object however many searches reach it (otherwise a deeply nested body would
// cost time in proportion to its depth times its size).
struct Node {
    QJsonValue::Type type = QJsonValue::Null;
    QString text;
    double number = 0;
    std::optional<qint64> integer; // a number the parser read as a whole number
    bool boolean = false;
    std::vector<std::pair<QString, const Node*>> members;
    std::vector<const Node*> elements;
    // The label search's result, once made.
    mutable std::optional<std::optional<QString>> label;
};

// Owns the nodes built from one JSON value. The references and pointers handed out lead into this
// object, so they are valid only while it lives.
class JsonTree {
public:
    explicit JsonTree(const QJsonValue& value)
        : root_(add(value))
    {
    }
    const Node& root() const { return *root_; }

private:
    // Copies the value and, recursively, all that it contains, and returns the address of its
    // node. The reference to the parent's node is held while its children are appended.
    const Node* add(const QJsonValue& value)
    {
        Node& node = nodes_.emplace_back();
        node.type = value.type();
        switch (node.type) {
        case QJsonValue::String:
            node.text = value.toString();
            break;
        case QJsonValue::Double: {
            node.number = value.toDouble();
            const QVariant variant = value.toVariant();
            // The exact integer is kept beside the double because a double cannot hold every
            // 64-bit value: 9007199254740993 would turn into 9007199254740992 when written out as
            // text.
            if (variant.typeId() == QMetaType::LongLong)
                node.integer = variant.toLongLong();
            break;
        }
        case QJsonValue::Bool:
            node.boolean = value.toBool();
            break;
        case QJsonValue::Object: {
            const QJsonObject object = value.toObject();
            node.members.reserve(size_t(object.size()));
            for (auto it = object.constBegin(); it != object.constEnd(); ++it)
                node.members.emplace_back(it.key(), add(it.value()));
            break;
        }
        case QJsonValue::Array: {
            const QJsonArray array = value.toArray();
            node.elements.reserve(size_t(array.size()));
            for (const auto element : array)
                node.elements.push_back(add(QJsonValue(element)));
            break;
        }
        default:
            break;
        }
        return &node;
    }

    // A deque keeps its elements in place when it grows at the end; in a vector the node
    // references and pointers would dangle. It must also stay declared before root_, whose
    // initializer already fills it.
    std::deque<Node> nodes_;
    const Node* root_;
};

// What a rule makes of a member named by an alias: nothing usable (the walk goes on), a value, or an
// end of this object's search without a value.
template <typename T>
struct Outcome {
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
    // An empty list found in one nested object does not hide a filled one in a later sibling:
    // {"a":{"headers":[]},"b":{"headers":["A"]}} gives ["A"].
    return outcome.kind == Outcome<QStringList>::found && !outcome.value.isEmpty();
}

// Searches depth first and returns the first usable value. In an object, members named by an alias
// are offered to the rule before any nested value is entered, so a shallow match beats a deeper
// one below the same object. Between siblings the earlier subtree wins, whatever the depth of its
// match.
template <typename T, typename Rule>
Outcome<T> walk(const Node& node, const QStringList& keys, const Rule& rule)
{
    if (node.type == QJsonValue::Object) {
        // The order is that of the members, which QJsonObject keeps sorted by key, not that of the
        // aliases. With {"activeCell":"B2","a1Notation":"C3"} the cell search returns "C3".
        for (const auto& [name, value] : node.members) {
            if (!keys.contains(name))
                continue;
            Outcome<T> outcome = rule(*value);
            // Ending without a value also returns here, which skips the remaining members and
            // everything nested in this object. The caller one level up sees no result and goes on
            // with its next member.
            if (outcome.kind != Outcome<T>::nothing)
                return outcome;
        }
        // Members already refused by the rule are entered too, so an alias that names an object
        // can still lead to a match inside it.
        for (const auto& [name, value] : node.members) {
            Outcome<T> outcome = walk<T>(*value, keys, rule);
            if (givesResult(outcome))
                return outcome;
        }
        return {};
    }
    for (const Node* element : node.elements) {
        Outcome<T> outcome = walk<T>(*element, keys, rule);
        if (givesResult(outcome))
            return outcome;
    }
    return {};
}

// Usable as text are non-empty strings, Booleans and numbers; empty strings, null, arrays and
// objects let the walk go on. A text that was found is therefore never empty, and this rule never
// ends a search early.
Outcome<QString> textRule(const Node& node)
{
    if (node.type == QJsonValue::String && !node.text.isEmpty())
        return Outcome<QString>::of(node.text);
    if (node.type == QJsonValue::Bool)
        return Outcome<QString>::of(node.boolean ? QStringLiteral("1") : QStringLiteral("0"));
    // Whole numbers are written from the exact integer, others with the fewest digits that read
    // back as the same double.
    if (node.type == QJsonValue::Double)
        return Outcome<QString>::of(node.integer ? QString::number(*node.integer)
                                                 : QString::number(node.number, 'g', QLocale::FloatingPointShortest));
    return {};
}

// A decimal integer with an optional sign and nothing else; none when it does not fit.
std::optional<int> parseInteger(const QString& text)
{
    const QString digits = text.startsWith(u'+') || text.startsWith(u'-') ? text.mid(1) : text;
    if (digits.isEmpty())
        return std::nullopt;
    // The characters are checked first because toInt alone would also accept surrounding white
    // space. "+7" gives 7, while " 7", "7.0" and a lone "-" give none.
    for (const QChar c : digits)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    bool ok = false;
    const int number = text.toInt(&ok, 10);
    return ok ? std::optional(number) : std::nullopt;
}

Outcome<int> intRule(const Node& node)
{
    if (node.type == QJsonValue::Bool)
        return Outcome<int>::of(node.boolean ? 1 : 0);
    if (node.type == QJsonValue::Double) {
        // A number whose integer part does not fit is not usable, rather than wrapped around.
        const double whole = std::trunc(node.number);
        if (whole >= std::numeric_limits<int>::min() && whole <= std::numeric_limits<int>::max())
            return Outcome<int>::of(int(whole));
        return {};
    }
    if (node.type == QJsonValue::String) {
        const auto number = parseInteger(node.text);
        // A string that is no integer ends the search of its object. {"row":"x","a":{"row":5}}
        // therefore finds nothing, whereas in {"a":{"row":"x"},"b":{"row":5}} only the object
        // under "a" is given up and 5 is found.
        return number ? Outcome<int>::of(*number) : Outcome<int>::ended();
    }
    return {};
}

Outcome<bool> boolRule(const Node& node)
{
    if (node.type == QJsonValue::Bool)
        return Outcome<bool>::of(node.boolean);
    if (node.type == QJsonValue::Double)
        return Outcome<bool>::of(node.number != 0);
    if (node.type == QJsonValue::String) {
        const QString lowered = node.text.toLower();
        // Every string is an answer: "no", "" and unknown words are a found false, not a missing
        // value, so they override the caller's default.
        return Outcome<bool>::of(lowered == u"1" || lowered == u"true" || lowered == u"yes");
    }
    return {};
}

std::optional<QString> findText(const Node& node, const QStringList& keys)
{
    const auto outcome = walk<QString>(node, keys, textRule);
    return outcome.kind == Outcome<QString>::found ? std::optional(outcome.value) : std::nullopt;
}

// The text a header object names: the text search for "label", "name", "title", "value" and "header",
// written out so that each node's result is kept and no subtree is searched twice.
const std::optional<QString>& headerLabel(const Node& node)
{
    static const QStringList keys = {QStringLiteral("label"), QStringLiteral("name"), QStringLiteral("title"),
                                     QStringLiteral("value"), QStringLiteral("header")};
    // The outer optional says whether this node was searched, the inner one whether a label was
    // found. Failed searches are thus remembered as well.
    if (node.label)
        return *node.label;
    std::optional<QString> found;
    for (const auto& [name, value] : node.members) {
        if (!keys.contains(name))
            continue;
        if (auto outcome = textRule(*value); outcome.kind == Outcome<QString>::found) {
            found = std::move(outcome.value);
            break;
        }
    }
    // Nested values are tried only when no own member gave a text, the same order as in walk.
    // Recursing through headerLabel rather than walk is what fills the cache of each node passed.
    for (auto it = node.members.begin(); !found && it != node.members.end(); ++it)
        found = headerLabel(*it->second);
    for (auto it = node.elements.begin(); !found && it != node.elements.end(); ++it)
        found = headerLabel(**it);
    node.label = std::move(found);
    return *node.label;
}

// Makes a list from an array of strings, of header objects, or of both. Empty strings, objects
// without a label and elements of other types are left out: ["A", {"label":"B"}, 3, ""] gives
// ["A", "B"].
Outcome<QStringList> stringListRule(const Node& node)
{
    if (node.type != QJsonValue::Array)
        return {};
    const bool allStrings = std::all_of(node.elements.begin(), node.elements.end(),
                                        [](const Node* element) { return element->type == QJsonValue::String; });
    QStringList list;
    for (const Node* element : node.elements) {
        if (element->type == QJsonValue::String) {
            if (!element->text.isEmpty())
                list.append(element->text);
        } else if (element->type == QJsonValue::Object) {
            if (const auto& label = headerLabel(*element))
                list.append(*label);
        }
    }
    // An array of strings only is accepted even when the list ends up empty, so [] ends the search
    // of its object with an empty list. [1, 2] yields nothing, and the walk continues.
    if (allStrings || !list.isEmpty())
        return Outcome<QStringList>::of(list);
    return {};
}

QStringList findTextList(const Node& node, const QStringList& keys)
{
    // The kind need not be checked: a search without a match carries a default-constructed, empty
    // list.
    return walk<QStringList>(node, keys, stringListRule).value;
}

std::optional<int> findInteger(const Node& node, const QStringList& keys)
{
    const auto outcome = walk<int>(node, keys, intRule);
    return outcome.kind == Outcome<int>::found ? std::optional(outcome.value) : std::nullopt;
}

std::optional<bool> findBoolean(const Node& node, const QStringList& keys)
{
    const auto outcome = walk<bool>(node, keys, boolRule);
    return outcome.kind == Outcome<bool>::found ? std::optional(outcome.value) : std::nullopt;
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
        throw GoogleSheetsContextDecodingError(text);
    }
    if (!document.isObject())
        throw GoogleSheetsContextDecodingError(QStringLiteral("Type mismatch: expected a JSON object at the top level"));
    const QJsonObject object = document.object();

    // Members are checked in the order below, and the first one of a wrong type throws, so no
    // partly filled context is returned. Empty strings count as present and replace the defaults.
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
    // The first alias that is present wins, even with an empty array. Later aliases are then not
    // looked at, so a wrong type there does not throw.
    for (const char* key : {"neighboringHeaders", "headers", "headerValues", "neighboring_headers"}) {
        if (const auto headers = stringListIfPresent(object, QString::fromLatin1(key))) {
            context.neighboringHeaders = *headers;
            break;
        }
    }
    // Without an explicit flag, having at least one header counts as confirmation. This must stay
    // after the loop that fills the headers.
    context.hasConfirmedTableContext = boolIfPresent(object, QStringLiteral("hasConfirmedTableContext"))
                                           .value_or(!context.neighboringHeaders.isEmpty());
    context.columnExamples = stringListIfPresent(object, QStringLiteral("columnExamples")).value_or(QStringList());
    context.bridgeVersion = stringIfPresent(object, QStringLiteral("bridgeVersion")).value_or(context.bridgeVersion);
    const auto timestamp = stringIfPresent(object, QStringLiteral("timestamp"));
    context.timestamp = timestamp ? *timestamp : currentTimestamp();
    return context;
}

std::optional<GoogleSheetsContext> GoogleSheetsContext::decodeFlexible(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Broken JSON and a top level other than an object give the same result, with no reason
    // reported.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    // One tree serves all the searches below, so labels cached by one are reused by the next.
    const JsonTree tree{QJsonValue(document.object())};
    const Node& root = tree.root();
    const auto list = [](std::initializer_list<const char*> names) {
        QStringList keys;
        for (const char* name : names)
            keys.append(QString::fromLatin1(name));
        return keys;
    };

    GoogleSheetsContext context;
    context.activeCell = findText(root, list({"activeCell", "cell", "a1Notation"})).value_or(QString());
    context.neighboringHeaders =
        findTextList(root, list({"neighboringHeaders", "headers", "headerValues", "neighboring_headers"}));
    context.fieldName = findText(root, list({"fieldName", "header", "activeHeader", "columnHeader"}));
    // Each text found is non-empty, so an empty cell here means that no alias matched. A body such
    // as {"sheetName":"Q1"} is refused at this point, before the remaining searches run.
    if (!context.fieldName && context.activeCell.isEmpty() && context.neighboringHeaders.isEmpty())
        return std::nullopt;

    context.app = findText(root, list({"app", "appName"})).value_or(context.app);
    context.url = findText(root, list({"url"})).value_or(QString());
    context.spreadsheetId = findText(root, list({"spreadsheetId", "spreadsheetID"})).value_or(QString());
    // A numeric id is accepted as text: {"sheetId":0} gives "0", which differs from the empty text
    // of a missing id.
    context.gid = findText(root, list({"gid", "sheetId", "sheetID"})).value_or(QString());
    context.sheetName = findText(root, list({"sheetName", "tabName"}));
    context.activeRow = findInteger(root, list({"activeRow", "row"})).value_or(0);
    context.activeColumn = findInteger(root, list({"activeColumn", "column", "col"})).value_or(0);
    context.hasConfirmedTableContext =
        findBoolean(root, list({"hasConfirmedTableContext"})).value_or(!context.neighboringHeaders.isEmpty());
    context.columnExamples = findTextList(root, list({"columnExamples", "examples"}));
    // This default differs from the "unknown" of the strict decoding, so a context without a
    // version shows which way it was decoded.
    context.bridgeVersion = findText(root, list({"bridgeVersion"})).value_or(QStringLiteral("flexible-fallback"));
    const auto timestamp = findText(root, list({"timestamp"}));
    context.timestamp = timestamp ? *timestamp : currentTimestamp();
    return context;
}

std::optional<QString> GoogleSheetsContext::findString(const QJsonValue& value, const QStringList& keys)
{
    // The temporary tree lives until the end of the full expression, and the result is a copy, so
    // nothing refers to the tree after the return. The three functions below rely on the same
    // lifetime.
    return findText(JsonTree(value).root(), keys);
}

QStringList GoogleSheetsContext::findStringArray(const QJsonValue& value, const QStringList& keys)
{
    return findTextList(JsonTree(value).root(), keys);
}

std::optional<int> GoogleSheetsContext::findInt(const QJsonValue& value, const QStringList& keys)
{
    return findInteger(JsonTree(value).root(), keys);
}

std::optional<bool> GoogleSheetsContext::findBool(const QJsonValue& value, const QStringList& keys)
{
    return findBoolean(JsonTree(value).root(), keys);
}

QString GoogleSheetsContext::currentTimestamp()
{
    return platform::clock().now().toUTC().toString(Qt::ISODate);
}
