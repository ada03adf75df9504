/*
 * Holds the snippet list in memory, stores it as JSON in the user defaults and searches it. The
 * constructor fills the list through load(); addOrUpdate and deleteAt change it and then write all
 * of it through save(). Both searches bring the query to its search form once, test entries with
 * containsQuery and collect positions, so that the order is settled before snippets are copied
 * into the result.
 */
#include "snippets/SnippetManager.h"

#include "common/StoredEntries.h"
#include "platform/runtime/Log.h"
#include "platform/storage/UserDefaults.h"

#include <QJsonArray>
#include <algorithm>

using platform::Log;
using platform::UserDefaults;

namespace {

// The form texts are compared in: lower case, canonically composed, so "é" typed either way matches.
QString searchForm(const QString& text)
{
    // Composing comes last, so that combining marks produced by lower-casing are composed too.
    return text.toLower().normalized(QString::NormalizationForm_C);
}

bool isAscii(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

char16_t asciiLower(QChar c)
{
    const char16_t unit = c.unicode();
    return unit >= 'A' && unit <= 'Z' ? char16_t(unit + ('a' - 'A')) : unit;
}

// Substring test of an ASCII text against a lower-case ASCII query, ignoring the text's letter case.
bool asciiContains(const QString& text, const QString& query)
{
    // Negative when the query is longer than the text, so the loop does not run: 3 characters
    // against 5 give -2.
    const qsizetype last = text.size() - query.size();
    for (qsizetype start = 0; start <= last; ++start) {
        qsizetype matched = 0;
        while (matched < query.size() && asciiLower(text.at(start + matched)) == query.at(matched).unicode())
            ++matched;
        if (matched == query.size())
            return true;
    }
    return false;
}

// Whether the text contains the query, the query given in its search form. ASCII texts and queries are
// matched in place, sparing the copy that the search form costs.
bool containsQuery(const QString& text, const QString& query, bool queryIsAscii)
{
    // Both sides must be ASCII: the Kelvin sign U+212A lower-cases to "k", so a non-ASCII text can
    // still match an ASCII query, but only through its search form.
    if (queryIsAscii && isAscii(text))
        return asciiContains(text, query);
    return searchForm(text).contains(query);
}

// Orders by Unicode scalar value. UTF-16 order differs only where a surrogate pair meets a code unit
// from U+E000 to U+FFFF; shifting the units puts the pairs last, as their scalar values are.
int compareByScalars(const QString& a, const QString& b)
{
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        char16_t x = a.at(i).unicode();
        char16_t y = b.at(i).unicode();
        if (x == y)
            continue;
        // U+FFFD becomes 0xF7FD and the lead surrogate 0xD83D becomes 0xF83D, so the pair sorts
        // after it although its raw unit is smaller.
        const auto fix = [](char16_t unit) -> int {
            if (unit >= 0xE000)
                return unit - 0x800;
            if (unit >= 0xD800)
                return unit + 0x2000;
            return unit;
        };
        return fix(x) < fix(y) ? -1 : 1;
    }
    // With no difference in the common part the shorter text comes first: "ab" before "abc".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

SnippetManager::SnippetManager()
{
    load();
}

void SnippetManager::addOrUpdate(const Snippet& snippet, std::optional<int> index)
{
    // With three snippets, index 3 or -1 appends just as no index does. Triggers are not compared,
    // so two snippets may share one.
    if (index && *index >= 0 && *index < snippets.size())
        snippets[*index] = snippet;
    else
        snippets.append(snippet);
    save();
}

void SnippetManager::deleteAt(int index)
{
    if (index < 0 || index >= snippets.size())
        return;
    snippets.removeAt(index);
    save();
}

QList<Snippet> SnippetManager::search(const QString& query) const
{
    // Only the empty query returns here; the query is not trimmed, so a single space looks for
    // texts that contain a space.
    if (query.isEmpty())
        return snippets;
    const QString needle = searchForm(query);
    const bool needleIsAscii = isAscii(needle);
    std::vector<qsizetype> triggerMatches;
    std::vector<qsizetype> textMatches;
    for (qsizetype i = 0; i < snippets.size(); ++i) {
        // The else keeps a snippet that matches in both trigger and text from being listed twice.
        if (containsQuery(snippets.at(i).trigger, needle, needleIsAscii))
            triggerMatches.push_back(i);
        else if (containsQuery(snippets.at(i).text, needle, needleIsAscii))
            textMatches.push_back(i);
    }
    QList<Snippet> result;
    result.reserve(qsizetype(triggerMatches.size() + textMatches.size()));
    for (const auto* positions : {&triggerMatches, &textMatches}) {
        for (const qsizetype position : *positions)
            result.append(snippets.at(position));
    }
    return result;
}

QList<Snippet> SnippetManager::searchByTrigger(const QString& query) const
{
    // QString::trimmed drops exactly the white space and line break set.
    const QString needle = searchForm(query.trimmed());
    // Without this return a blank query would match every trigger, since each text contains the
    // empty string.
    if (needle.isEmpty())
        return {};

    // Keeps the trigger in its search form, so that the sort does not convert it again at every
    // comparison.
    struct Match {
        QString trigger;
        qsizetype position;
        bool exact;
        bool prefix;
    };
    const bool needleIsAscii = isAscii(needle);
    std::vector<Match> matches;
    for (qsizetype i = 0; i < snippets.size(); ++i) {
        if (!containsQuery(snippets.at(i).trigger, needle, needleIsAscii))
            continue;
        QString trigger = searchForm(snippets.at(i).trigger);
        // Both flags are taken before the trigger is moved into the match, which leaves the local
        // string unspecified.
        const bool exact = trigger == needle;
        const bool prefix = trigger.startsWith(needle);
        matches.push_back({std::move(trigger), i, exact, prefix});
    }
    // For "sig" the order is "sig", "sigma", "design". The position as last key settles equal
    // triggers, which std::sort alone would leave in no fixed order.
    std::sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) {
        if (a.exact != b.exact)
            return a.exact;
        if (a.prefix != b.prefix)
            return a.prefix;
        if (const int order = compareByScalars(a.trigger, b.trigger); order != 0)
            return order < 0;
        return a.position < b.position;
    });

    QList<Snippet> result;
    result.reserve(qsizetype(matches.size()));
    for (const Match& match : matches)
        result.append(snippets.at(match.position));
    return result;
}

void SnippetManager::save()
{
    UserDefaults::standard().setJsonData(QString::fromLatin1(storageKey), Snippet::encodeList(snippets));
}

void SnippetManager::load()
{
    // The callback answers with a reason for an entry it refuses and with nullopt for one it has
    // appended. It adds to the list without clearing it, so a second load() would double the
    // entries.
    const StoredEntries::Load loaded = StoredEntries::load(
        UserDefaults::standard(), QString::fromLatin1(storageKey), StoredEntries::Shape::list,
        [this](const QString&, const QJsonValue& value) -> std::optional<QString> {
            const auto snippet = Snippet::fromJson(value);
            if (!snippet)
                return QStringLiteral("it needs a text trigger and a text");
            snippets.append(*snippet);
            return std::nullopt;
        });
    if (loaded.wrongShape)
        Log::line(QStringLiteral("[SnippetManager] Stored snippets are not a list; starting with no snippets"));
    // A refused entry does not stop the others from loading, but it is not in the list, so the
    // next save() writes the list without it.
    for (const StoredEntries::Failure& failure : loaded.failures)
        Log::line(QStringLiteral("[SnippetManager] Skipped stored snippet %1: %2").arg(failure.entry, failure.reason));
}
