/*
 * Checks SmartSourceManager from its text helpers up to the bytes that reach the settings file.
 * The first tests call normalizeRawText and makeTitle directly; the later ones build a store
 * through the fixture, feed it sources from textSource and look at its list, change reports, log
 * lines and stored JSON. A store loads when it is constructed, so tests that need a given stored
 * state write it first and build the store afterwards. Where a test must see the file rather than
 * values held in memory, it calls UserDefaults::resetAll() in between.
 */
#include "sources/SmartSourceManager.h"

#include "support/TestEnvironment.h"
#include "support/WaitUntil.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <gtest/gtest.h>

using testsupport::LogCapture;
using namespace std::chrono_literals;

namespace {

const QString key = QStringLiteral("vendrigal_smart_sources");
const QString unreadableKey = QStringLiteral("vendrigal_smart_sources_unreadable");
const QChar ellipsis(0x2026);

// Counts milliseconds from 2001-01-01T00:00:00Z, which is also the zero point of the stored
// createdAt. That field is written in seconds: referenceDate(-1500) becomes -1.5 and
// referenceDate(787000000123) becomes 787000000.123.
QDateTime referenceDate(qint64 milliseconds)
{
    return QDateTime::fromMSecsSinceEpoch(978307200000LL + milliseconds, Qt::UTC);
}

// The kind follows from whether an address is given at all: an empty string still makes a url
// source, std::nullopt a text source. Each call draws a new id while the date stays fixed, so
// sources with equal texts are duplicates by content but not by identity.
SmartSource textSource(const QString& rawText, const QString& title = {}, const QString& preview = {},
                       std::optional<QString> address = std::nullopt)
{
    SmartSource source;
    source.id = QUuid::createUuid();
    source.type = address ? SmartSourceType::url : SmartSourceType::text;
    source.title = title;
    source.preview = preview;
    source.rawText = rawText;
    source.sourceURL = std::move(address);
    source.createdAt = referenceDate(787000000000);
    return source;
}

QString repeated(const QString& piece, int times)
{
    QString text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

class SmartSourceManagerTest : public ::testing::Test {
protected:
    platform::UserDefaults& defaults() { return SmartSourceManager::defaults(); }
    // Starts a table case on empty defaults.
    void freshDefaults()
    {
        // Both keys go, because the next store loads whatever the case before it saved; a leftover
        // source would change the list sizes and could turn a new text into a duplicate.
        defaults().remove(key);
        defaults().remove(unreadableKey);
    }
    // ASSERT_TRUE in a helper returns from the helper alone, so after a failed write the calling
    // test is marked as failed but still runs on.
    void storeRaw(const QByteArray& json) { ASSERT_TRUE(defaults().setJsonData(key, json)); }
    QByteArray stored() { return defaults().jsonData(key).value_or(QByteArray()); }
    // A store counting its change reports.
    std::unique_ptr<SmartSourceManager> makeStore()
    {
        auto store = std::make_unique<SmartSourceManager>();
        // The counter belongs to the fixture and adds up over the stores of one test, so tests set
        // it back to zero where they need a fresh count. The connection ends with the store,
        // before the fixture goes.
        QObject::connect(store.get(), &SmartSourceManager::changed, [this] { ++changes; });
        return store;
    }

    testsupport::ScopedConfigDir config;
    testsupport::FakeEnvironment environment;
    int changes = 0;
};

} // namespace

TEST(SmartSourceText, NormalizeRawText)
{
    // In the first row the four line ends leave three blank lines between the words, of which one
    // survives. In the fourth, U+2028 and U+2029 become spaces, because LF, CR and CR LF are what
    // separates lines here.
    const struct {
        const char* name;
        QString input;
        QString expected;
    } cases[] = {
        {"collapses spaces, unifies CR LF, one blank line", "  two  words \r\n\r\n\r\n\r\nnext   line  ", "two words\n\nnext line"},
        {"leading blank lines vanish", "\n\n  \nfirst\n\n\n\nsecond\n\n", "first\n\nsecond"},
        {"lone CR is a line break", "a\rb", "a\nb"},
        {"Unicode separators and U+0085 are white space within a line",
         QString::fromUtf8("a\u2028b\u0085c\u00a0d\te\u3000f\u2029g"), "a b c d e f g"},
        {"zero-width space is not white space", QString::fromUtf8("x\u200by"), QString::fromUtf8("x\u200by")},
        {"only white space is empty", " \t\n \r\n\u00a0\n", ""},
        {"empty", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SmartSourceManager::normalizeRawText(c.input), c.expected) << c.name;

    // The same words with other spacing normalise alike, so they count as one text.
    EXPECT_EQ(SmartSourceManager::normalizeRawText("Alpha  beta \r\n\r\n\r\n\r\nGamma"),
              SmartSourceManager::normalizeRawText("Alpha beta\n\nGamma"));
}

// The normalisation step by step, as the store defines it, to check the one-pass version against.
QString normalizedByLines(const QString& text)
{
    QString unified = text;
    // CR LF has to go first. With the lone CR replaced first, "a\r\nb" would turn into "a\n\nb"
    // and gain a blank line.
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    unified.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList kept;
    for (const QString& line : unified.split(QLatin1Char('\n'))) {
        // Splitting on runs of white space and skipping empty parts trims both ends and shrinks
        // inner runs in one go: "  two  words " gives "two" and "words". U+200B is a format
        // character outside \p{Z}, so it stays part of its word.
        const QString collapsed = line.split(QRegularExpression(QStringLiteral("[\\p{Z}\\t\\x{0A}-\\x{0D}\\x{85}]+")),
                                             Qt::SkipEmptyParts)
                                      .join(QLatin1Char(' '));
        // An empty line is kept only directly after a non-empty one. That drops leading blank
        // lines and reduces a run to one: "\n\nfirst\n\n\n\nsecond" keeps first, an empty line and
        // second.
        if (!collapsed.isEmpty() || (!kept.isEmpty() && !kept.last().isEmpty()))
            kept.append(collapsed);
    }
    QString joined = kept.join(QLatin1Char('\n'));
    // A text ending in blank lines still has one empty entry at the end of the list, which join
    // turns into a trailing line break.
    while (!joined.isEmpty() && joined.back() == QLatin1Char('\n'))
        joined.chop(1);
    return joined;
}

TEST(SmartSourceText, NormalizeRawTextAgreesWithTheLineByLineDefinition)
{
    // A small alphabet makes the rules meet often in short texts. CR, LF and the pair are separate
    // pieces, and the emoji takes two UTF-16 units, so a split between them would show.
    const QStringList alphabet{"a", "b", " ", "\t", "\r", "\n", "\r\n", QString::fromUtf8("\u2028"),
                               QString::fromUtf8("\u0085"), QString::fromUtf8("\u00a0"), QString::fromUtf8("\u200b"),
                               QString::fromUtf8("\U0001F600"), "\v", QString::fromUtf8("\u3000")};
    QRandomGenerator random(20240601);
    for (int run = 0; run < 5000; ++run) {
        QString text;
        const int length = random.bounded(24);
        for (int i = 0; i < length; ++i)
            text += alphabet[random.bounded(int(alphabet.size()))];
        const QString normal = normalizedByLines(text);
        ASSERT_EQ(SmartSourceManager::normalizeRawText(text), normal) << text.toStdString();
        // A normal form stays as it is, and one character more anywhere in it is normalised as usual.
        ASSERT_EQ(SmartSourceManager::normalizeRawText(normal), normal) << normal.toStdString();
        QString changed = normal;
        // One more than the size allows an insertion at the very end and keeps the bound at 1 when
        // the normal form is empty.
        qsizetype at = random.bounded(int(normal.size()) + 1);
        if (at > 0 && at < normal.size() && normal.at(at).isLowSurrogate())
            --at; // never between the halves of one character
        changed.insert(at, alphabet[random.bounded(int(alphabet.size()))]);
        ASSERT_EQ(SmartSourceManager::normalizeRawText(changed), normalizedByLines(changed)) << changed.toStdString();
    }
}

TEST(SmartSourceText, MakeTitleCountsCharactersAsTheUserSeesThem)
{
    // Four emoji joined by three U+200D make 11 UTF-16 units that are shown as one character,
    // which tells counting visible characters from counting units.
    const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
    const QString eAcute = QStringLiteral("e\u0301");
    // The first 72 characters are fourteen times "abcd " and then "ab", so the expected cut falls
    // inside a word and the title is not shortened to a word boundary.
    const QString longWords = repeated(QStringLiteral("abcd "), 20).trimmed(); // 99 characters

    // A line serves as the title when it has several words and enough characters; otherwise the
    // lines are joined, with each line break turned into one space. In the combining mark row the
    // cut keeps 40 letters, a space and 31 letters, which is 72. In the last emoji row it keeps 36
    // pairs of emoji and space, so a space stands before the ellipsis.
    const struct {
        const char* name;
        QString input;
        QString expected;
    } cases[] = {
        {"skips a one-word first line", "Heading\nThis has several words\nmore", "This has several words"},
        {"two short words give the whole text", "ab cd", "ab cd"},
        {"long line cut at 72 with an ellipsis", longWords, longWords.left(72) + ellipsis},
        {"exactly 72 characters kept whole", longWords.left(72), longWords.left(72)},
        {"no qualifying line joins the lines with spaces", "Hi\nthere", "Hi there"},
        {"a blank line becomes two spaces in the fallback", "one\n\ntwo", "one  two"},
        // Eight characters although 27 UTF-16 units: not long enough, so the next line is taken.
        {"emoji count once", family + " " + family + " abcd\nsecond line here", "second line here"},
        {"cut never splits a combining mark", repeated(eAcute, 40) + " " + repeated(eAcute, 40),
         repeated(eAcute, 40) + " " + repeated(eAcute, 31) + ellipsis},
        {"emoji cut whole", repeated(family + " ", 40), repeated(family + " ", 36) + ellipsis},
        {"empty text gives an empty title", " \n ", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SmartSourceManager::makeTitle(c.input), c.expected) << c.name;
}

TEST_F(SmartSourceManagerTest, KeepsTheTenNewestFirst)
{
    auto store = makeStore();
    QList<QUuid> ids;
    for (int i = 0; i < 11; ++i) {
        const SmartSource source = textSource(QStringLiteral("Source number %1").arg(i));
        // Prepending mirrors the order of the store, so ids[i] belongs to the i-th newest source
        // and ids[10] to the very first one added.
        ids.prepend(source.id);
        ASSERT_TRUE(store->add(source));
    }
    ASSERT_EQ(store->sources.size(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(store->sources[i].id, ids[i]);
    EXPECT_FALSE(store->source(ids[10])) << "the oldest is dropped";
    EXPECT_EQ(changes, 11);
    EXPECT_EQ(QJsonDocument::fromJson(stored()).array().size(), 10);
}

TEST_F(SmartSourceManagerTest, RefusesEmptyTextsAndDuplicates)
{
    const QString text = QStringLiteral("Alpha beta\n\nGamma");
    // Either match is enough to refuse a candidate: equal normalised texts although the addresses
    // differ, or equal trimmed addresses although the texts differ. An address that is empty once
    // trimmed matches nothing.
    const struct {
        const char* name;
        SmartSource stored;
        SmartSource candidate;
        const char* logLine; // nullptr: accepted
    } cases[] = {
        {"only white space", textSource("other"), textSource(" \t\n\n \r\n"), "[SmartSourceManager] skipped empty Smart Source"},
        {"same words, other spacing", textSource(text), textSource("Alpha  beta \r\n\r\n\r\n\r\nGamma  "),
         "[SmartSourceManager] skipped duplicate Smart Source"},
        {"text is tested before the address", textSource(text, {}, {}, "https://a.example/"),
         textSource(text, {}, {}, "https://b.example/"), "[SmartSourceManager] skipped duplicate Smart Source"},
        {"address with surrounding white space", textSource("one", {}, {}, "https://example.com/page"),
         textSource("two", {}, {}, " https://example.com/page\n"), "[SmartSourceManager] skipped duplicate Smart Source URL"},
        {"unparsable addresses compare trimmed", textSource("one", {}, {}, "not an address"),
         textSource("two", {}, {}, "  not an address "), "[SmartSourceManager] skipped duplicate Smart Source URL"},
        {"white-space address is never a duplicate", textSource("one", {}, {}, "  "), textSource("two", {}, {}, " "), nullptr},
        {"empty address is never a duplicate", textSource("one", {}, {}, ""), textSource("two", {}, {}, ""), nullptr},
        {"other address", textSource("one", {}, {}, "https://example.com/a"),
         textSource("two", {}, {}, "https://example.com/b"), nullptr},
    };
    for (const auto& c : cases) {
        freshDefaults();
        auto store = makeStore();
        ASSERT_TRUE(store->add(c.stored)) << c.name;
        // The first add has reported one change already; from here the count belongs to the
        // candidate.
        changes = 0;
        LogCapture log;
        const bool added = store->add(c.candidate);
        EXPECT_EQ(added, c.logLine == nullptr) << c.name;
        EXPECT_EQ(store->sources.size(), added ? 2 : 1) << c.name;
        EXPECT_EQ(changes, added ? 1 : 0) << c.name;
        if (c.logLine)
            EXPECT_EQ(log.lines, QStringList{c.logLine}) << c.name;
    }
}

TEST_F(SmartSourceManagerTest, ATextStoredUnnormalisedElsewhereIsStillFoundAsADuplicate)
{
    // The list is written as JSON because add() would normalise the text before storing it. The
    // store normalises on loading as well, so the duplicate test finds the normal form in its
    // list.
    QJsonObject edited = toJson(textSource("placeholder"));
    edited.insert(QStringLiteral("rawText"), QStringLiteral("  Alpha   beta\r\n\r\n\r\nGamma "));
    storeRaw(QJsonDocument(QJsonArray{edited}).toJson(QJsonDocument::Compact));

    auto store = makeStore();
    ASSERT_EQ(store->sources.size(), 1);
    EXPECT_EQ(store->sources[0].rawText, "Alpha beta\n\nGamma");
    LogCapture log;
    EXPECT_FALSE(store->add(textSource("Alpha beta\n\nGamma")));
    EXPECT_EQ(log.lines, QStringList{"[SmartSourceManager] skipped duplicate Smart Source"});
}

TEST_F(SmartSourceManagerTest, AddStoresNormalisedTextAndDisplayTexts)
{
    const QString longLine = repeated(QStringLiteral("word "), 40).trimmed(); // 199 characters
    const QString title72 = repeated(QStringLiteral("x"), 72);
    // A blank title or preview counts as missing and is derived from the text. In the first row
    // the title is the first line with several words, while the preview joins the lines: 24
    // characters up to the long line and 156 of it make 180.
    const struct {
        const char* name;
        QString rawText, title, preview;
        QString expectedTitle, expectedPreview;
    } cases[] = {
        {"empty title and preview fall back", "Short\nA line with words\n" + longLine, "", "",
         "A line with words", ("Short A line with words " + longLine).left(180) + ellipsis},
        {"short preview fallback not cut", "Alpha beta gamma", "  ", "\n", "Alpha beta gamma", "Alpha beta gamma"},
        {"title of 72 kept whole", "body text", title72, "p", title72, "p"},
        {"title of 73 cut", "body text", title72 + "y", "p", title72 + ellipsis, "p"},
        {"given texts become one line", "body text", " My \n  title\r\n", "a\n\nb", "My title", "a b"},
        {"preview cut at 180", "body text", "t", longLine, "t", longLine.left(180) + ellipsis},
    };
    for (const auto& c : cases) {
        freshDefaults();
        auto store = makeStore();
        ASSERT_TRUE(store->add(textSource(c.rawText, c.title, c.preview))) << c.name;
        EXPECT_EQ(store->sources[0].title, c.expectedTitle) << c.name;
        EXPECT_EQ(store->sources[0].preview, c.expectedPreview) << c.name;
        EXPECT_EQ(store->sources[0].rawText, SmartSourceManager::normalizeRawText(c.rawText)) << c.name;
    }

    // Identity, kind, date and the address as given (untrimmed) are kept.
    auto store = makeStore();
    // The last table case has left its source in the settings, so this store starts with one
    // entry. The new source differs from it in text and goes to the front, which is why index 0 is
    // read below.
    const SmartSource source = textSource("  page   text ", "T", "P", " https://example.com ");
    ASSERT_TRUE(store->add(source));
    const SmartSource& kept = store->sources[0];
    EXPECT_EQ(kept.id, source.id);
    EXPECT_EQ(kept.type, SmartSourceType::url);
    EXPECT_EQ(kept.createdAt, source.createdAt);
    EXPECT_EQ(kept.sourceURL, QStringLiteral(" https://example.com "));
    EXPECT_EQ(kept.rawText, QStringLiteral("page text"));
}

TEST_F(SmartSourceManagerTest, WritesThePinnedFormAndAFreshStoreReadsItBackIdentically)
{
    auto store = makeStore();
    SmartSource page = textSource("Page text", "Page", "Preview", "https://example.com/x");
    page.id = QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-00000000000a"));
    page.createdAt = referenceDate(787000000123);
    SmartSource note = textSource(QString::fromUtf8("Note \u00fc \U0001F600"), "Note", "Note");
    note.id = QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-00000000000b"));
    note.createdAt = referenceDate(-1500);
    ASSERT_TRUE(store->add(page));
    ASSERT_TRUE(store->add(note));

    const QByteArray written = stored();
    // The bytes pin the stored form: the newest source first, keys in alphabetical order, ids in
    // upper case although given in lower case, no sourceURL key where there is no address, and
    // characters beyond ASCII as plain UTF-8.
    EXPECT_EQ(written,
              QByteArray(R"([{"createdAt":-1.5,"id":"00000000-0000-4000-8000-00000000000B","preview":"Note",)"
                         R"("rawText":"Note ü 😀","title":"Note","type":"text"},)"
                         R"({"createdAt":787000000.123,"id":"00000000-0000-4000-8000-00000000000A","preview":"Preview",)"
                         R"("rawText":"Page text","sourceURL":"https://example.com/x","title":"Page","type":"url"}])"));

    platform::UserDefaults::resetAll(); // read the file again
    SmartSourceManager reread;
    EXPECT_EQ(reread.sources, store->sources);
    reread.save();
    EXPECT_EQ(stored(), written);
}

TEST_F(SmartSourceManagerTest, SourcesOfAnEarlierVersionMoveOutOfTheStandardSettingsFile)
{
    platform::UserDefaults& standard = platform::UserDefaults::standard();
    const QJsonArray earlier{toJson(textSource("kept from before"))};
    ASSERT_TRUE(standard.set(key, earlier));
    ASSERT_TRUE(standard.set(unreadableKey, QJsonArray{QStringLiteral("old unreadable entry")}));
    ASSERT_TRUE(standard.set(QStringLiteral("historyLimit"), 5));
    platform::UserDefaults::resetAll();

    auto store = makeStore();
    ASSERT_EQ(store->sources.size(), 1);
    EXPECT_EQ(store->sources[0].rawText, "kept from before");
    platform::UserDefaults::resetAll();
    EXPECT_FALSE(platform::UserDefaults::standard().contains(key));
    EXPECT_FALSE(platform::UserDefaults::standard().contains(unreadableKey));
    EXPECT_EQ(platform::UserDefaults::standard().integer(QStringLiteral("historyLimit")), 5);
    EXPECT_EQ(platform::UserDefaults::suite(SmartSourceManager::suiteName).value(key), QJsonValue(earlier));
    EXPECT_EQ(platform::UserDefaults::suite(SmartSourceManager::suiteName).value(unreadableKey)->toArray().size(), 1);

    // From now on a change of another setting leaves the sources' file alone.
    QFile sourcesFile(platform::UserDefaults::suite(SmartSourceManager::suiteName).filePath());
    const QDateTime written = QFileInfo(sourcesFile).lastModified();
    ASSERT_TRUE(sourcesFile.open(QIODevice::ReadOnly));
    const QByteArray content = sourcesFile.readAll();
    ASSERT_TRUE(platform::UserDefaults::standard().set(QStringLiteral("historyLimit"), 7));
    // Forces the pending write out now; without it the comparison could pass simply because
    // nothing had been written yet.
    ASSERT_TRUE(platform::UserDefaults::flushAll());
    sourcesFile.seek(0);
    EXPECT_EQ(sourcesFile.readAll(), content);
    // A rewrite with equal bytes would pass the comparison of contents, so the modification time
    // is compared as well.
    EXPECT_EQ(QFileInfo(sourcesFile).lastModified(), written);
}

TEST_F(SmartSourceManagerTest, LoadKeepsReadableEntriesAndSetsAsideTheOthers)
{
    QJsonArray array;
    array.append(toJson(textSource("first")));
    QJsonObject bad = toJson(textSource("second"));
    // Entry 1 fails on a kind the reader does not know, entry 2 on a missing key. They stand
    // between two good entries, so a load that stopped at the first failure would lose "fourth".
    bad.insert(QStringLiteral("type"), QStringLiteral("pdf"));
    array.append(bad);
    QJsonObject missing = toJson(textSource("third"));
    missing.remove(QStringLiteral("rawText"));
    array.append(missing);
    array.append(toJson(textSource("fourth")));
    storeRaw(QJsonDocument(array).toJson(QJsonDocument::Compact));

    {
        // Has to exist before the store, since loading and its log lines happen in the
        // constructor.
        LogCapture log;
        auto store = makeStore();
        ASSERT_EQ(store->sources.size(), 2);
        EXPECT_EQ(store->sources[0].rawText, QStringLiteral("first"));
        EXPECT_EQ(store->sources[1].rawText, QStringLiteral("fourth"));
        ASSERT_EQ(log.lines.size(), 2);
        EXPECT_TRUE(log.lines[0].startsWith("Failed to load Smart Sources: entry 1: ")) << log.lines[0].toStdString();
        EXPECT_TRUE(log.lines[0].contains("entry 2: ")) << log.lines[0].toStdString();
        EXPECT_EQ(log.lines[1], "[SmartSourceManager] kept 2 unreadable Smart Source entries under " + unreadableKey);
        EXPECT_EQ(changes, 0) << "loading reports no change";
    }
    // Nothing is lost: the unreadable entries are kept as they were, and the list is stored without them.
    EXPECT_EQ(defaults().value(unreadableKey)->toArray(), (QJsonArray{bad, missing}));
    EXPECT_EQ(QJsonDocument::fromJson(stored()).array(), (QJsonArray{array[0], array[3]}));

    // A later launch finds nothing more to set aside.
    platform::UserDefaults::resetAll();
    LogCapture log;
    SmartSourceManager again;
    EXPECT_EQ(again.sources.size(), 2);
    EXPECT_TRUE(log.lines.isEmpty());
    EXPECT_EQ(defaults().value(unreadableKey)->toArray().size(), 2);
}

TEST_F(SmartSourceManagerTest, LoadSetsAsideAValueThatIsNoList)
{
    // A valid JSON string where an array is expected. It is kept whole as the one element of the
    // unreadable list, so the value can still be recovered.
    ASSERT_TRUE(defaults().set(key, QStringLiteral("garbage")));
    LogCapture log;
    auto store = makeStore();
    EXPECT_TRUE(store->sources.isEmpty());
    EXPECT_EQ(log.lines.value(0), "Failed to load Smart Sources: the stored value is not a list");
    EXPECT_EQ(defaults().value(unreadableKey)->toArray(), QJsonArray{QStringLiteral("garbage")});
}

TEST_F(SmartSourceManagerTest, LoadRemovesLegacyDebugSamples)
{
    // The first entry goes by its title, the third by its preview and the fourth because its text
    // contains the sample phrase. The last one has the same words in other letter case and stays,
    // so matching is case-sensitive.
    QJsonArray array;
    array.append(toJson(textSource("a", "Sample Smart Source", "p")));
    array.append(toJson(textSource("b", "Debug Smart Source", "p")));
    array.append(toJson(textSource("c", "t", "This is a test preview.")));
    array.append(toJson(textSource("x sample smart source used for debugging y", "t", "p")));
    array.append(toJson(textSource("A Sample Smart Source Used For Debugging", "sample smart source", "p")));
    storeRaw(QJsonDocument(array).toJson(QJsonDocument::Compact));

    LogCapture log;
    auto store = makeStore();
    ASSERT_EQ(store->sources.size(), 2);
    EXPECT_EQ(store->sources[0].title, QStringLiteral("Debug Smart Source"));
    EXPECT_EQ(store->sources[1].rawText, QStringLiteral("A Sample Smart Source Used For Debugging"));
    EXPECT_EQ(log.lines, QStringList{"Removed legacy debug Smart Sources: 3"});
    EXPECT_EQ(QJsonDocument::fromJson(stored()).array().size(), 2);
}

TEST_F(SmartSourceManagerTest, UpdateContentMergesAFetchedPage)
{
    auto store = makeStore();
    SmartSource placeholder = textSource("Source URL: https://example.com\n\nURL content has not been fetched yet.",
                                         "example.com", "https://example.com", "https://example.com");
    // The placeholder gets a neighbour on either side and thus index 1, so a merge that moved the
    // source to the front would be noticed.
    ASSERT_TRUE(store->add(textSource("older")));
    ASSERT_TRUE(store->add(placeholder));
    ASSERT_TRUE(store->add(textSource("newer")));
    changes = 0;

    // The address differs from the stored one, as after a redirect, and title and preview are
    // blank, so the checks show for each field which side wins.
    SmartSource fetched = textSource("Fetched   page\r\n\r\n\r\nbody", "", "", "https://example.com/final");
    fetched.type = SmartSourceType::page;
    LogCapture log;
    const auto merged = store->updateContent(placeholder.id, fetched);
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->id, placeholder.id);
    EXPECT_EQ(merged->createdAt, placeholder.createdAt);
    EXPECT_EQ(merged->type, SmartSourceType::url) << "a stored kind other than unknown is kept";
    EXPECT_EQ(merged->rawText, QStringLiteral("Fetched page\n\nbody"));
    EXPECT_EQ(merged->title, QStringLiteral("example.com")) << "no fetched title: the stored one";
    // Made from the fetched text, where each of the two line breaks becomes a space; hence the two
    // spaces before "body".
    EXPECT_EQ(merged->preview, QStringLiteral("Fetched page  body")) << "the stored preview is not used";
    EXPECT_EQ(merged->sourceURL, QStringLiteral("https://example.com/final"));
    EXPECT_EQ(store->sources[1], *merged) << "the list position is kept";
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(log.lines, QStringList{"[SmartSourceManager] updated URL Smart Source content: example.com"});

    // The same content again: returned, but neither saved nor reported.
    defaults().remove(key);
    const auto again = store->updateContent(placeholder.id, fetched);
    EXPECT_EQ(again, merged);
    EXPECT_EQ(changes, 1);
    // The key was removed just before the call, so a save would have brought it back.
    EXPECT_FALSE(defaults().contains(key));
    EXPECT_EQ(log.lines.size(), 1);

    EXPECT_FALSE(store->updateContent(QUuid::createUuid(), fetched)) << "unknown identity";
    EXPECT_FALSE(store->updateContent(placeholder.id, textSource(" \n\t"))) << "empty fetched text";
    EXPECT_EQ(store->sources[1], *merged);
}

TEST_F(SmartSourceManagerTest, UpdateContentTitleAndKindRules)
{
    LogCapture log;
    // Without a fetched address the stored one stays; with one it is replaced. The fetched kind is
    // page in both rows and is taken just where the stored kind is unknown.
    const struct {
        const char* name;
        SmartSourceType storedType;
        QString storedTitle, fetchedTitle;
        std::optional<QString> fetchedAddress;
        SmartSourceType expectedType;
        QString expectedTitle;
        QString expectedAddress;
    } cases[] = {
        {"fetched title wins", SmartSourceType::url, "Stored", "Fetched\ntitle", std::nullopt, SmartSourceType::url,
         "Fetched title", "https://stored.example"},
        {"unknown gives way to the fetched kind", SmartSourceType::unknown, "Stored", "", "https://fetched.example",
         SmartSourceType::page, "Stored", "https://fetched.example"},
    };
    for (const auto& c : cases) {
        freshDefaults();
        auto store = makeStore();
        SmartSource source = textSource("stored text", c.storedTitle, "p", "https://stored.example");
        source.type = c.storedType;
        ASSERT_TRUE(store->add(source));
        SmartSource fetched = textSource("fetched text", c.fetchedTitle, "", c.fetchedAddress);
        fetched.type = SmartSourceType::page;
        const auto merged = store->updateContent(source.id, fetched);
        ASSERT_TRUE(merged) << c.name;
        EXPECT_EQ(merged->type, c.expectedType) << c.name;
        EXPECT_EQ(merged->title, c.expectedTitle) << c.name;
        EXPECT_EQ(merged->sourceURL, c.expectedAddress) << c.name;
    }

    // With neither a fetched nor a stored title, one is made from the fetched text. The store itself
    // never keeps an empty title, so the stored one is emptied by hand here.
    auto store = makeStore();
    // This store loads the entry left by the last row. updateContent replaced that entry's text by
    // "fetched text", so "stored text" is no duplicate here and add() accepts it.
    SmartSource source = textSource("stored text");
    ASSERT_TRUE(store->add(source));
    store->sources[0].title.clear();
    const auto merged = store->updateContent(source.id, textSource("Short\nA fetched line of words"));
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->title, QStringLiteral("A fetched line of words"));
}

TEST_F(SmartSourceManagerTest, UpdateTitle)
{
    auto store = makeStore();
    const SmartSource source = textSource("body of the source", "Old title");
    ASSERT_TRUE(store->add(source));
    changes = 0;
    LogCapture log;

    store->updateTitle(source.id, " \n\t ");
    store->updateTitle(source.id, "  Old   title ");
    store->updateTitle(QUuid::createUuid(), "Another");
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(log.lines.isEmpty());

    // The line break becomes a space, so "New " takes 4 of the 72 characters and 68 of the 80 z
    // remain before the ellipsis.
    store->updateTitle(source.id, "New\n" + repeated("z", 80));
    const QString expected = ("New " + repeated("z", 80)).left(72) + ellipsis;
    EXPECT_EQ(store->sources[0].title, expected);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(log.lines, QStringList{"[SmartSourceManager] updated AI title: " + expected});
    EXPECT_TRUE(stored().contains(expected.toUtf8()));
}

TEST_F(SmartSourceManagerTest, RemoveAndClearAlwaysSaveAndReport)
{
    auto store = makeStore();
    const SmartSource a = textSource("a text"), b = textSource("b text"), c = textSource("c text");
    for (const SmartSource& s : {a, b, c})
        ASSERT_TRUE(store->add(s));
    store->sources.append(store->sources[0]); // a second entry with c's identity
    changes = 0;

    // Takes out both entries with c's identity, not just the first, but reports once.
    store->remove(c.id);
    ASSERT_EQ(store->sources.size(), 2);
    EXPECT_EQ(store->sources[0].id, b.id);
    EXPECT_EQ(store->sources[1].id, a.id);
    EXPECT_EQ(changes, 1);

    // With the key gone, the list found afterwards can come only from the save made by remove().
    defaults().remove(key);
    store->remove(QUuid::createUuid());
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(QJsonDocument::fromJson(stored()).array().size(), 2) << "saved also when nothing was removed";

    store->clear();
    EXPECT_TRUE(store->sources.isEmpty());
    EXPECT_EQ(changes, 3);
    // An emptied list is written as an empty array; the key itself is not removed.
    EXPECT_EQ(stored(), QByteArray("[]"));
}

TEST_F(SmartSourceManagerTest, DebugSampleSource)
{
    auto store = makeStore();
    LogCapture log;
    store->debugAddSampleSource();
    ASSERT_EQ(store->sources.size(), 1);
    const SmartSource& sample = store->sources[0];
    EXPECT_EQ(sample.title, QStringLiteral("Debug Smart Source"));
    EXPECT_EQ(sample.rawText, QStringLiteral("Debug source created at 2026-01-02T03:04:05Z"));
    EXPECT_EQ(sample.preview, sample.rawText);
    EXPECT_EQ(sample.type, SmartSourceType::text);
    EXPECT_FALSE(sample.sourceURL);
    EXPECT_EQ(sample.createdAt, platform::clock().now());
    EXPECT_EQ(log.lines, QStringList{"Debug: Added Smart Source. Total count: 1"});

    // A second one within the same second duplicates the text; the count is still logged.
    store->debugAddSampleSource();
    // add() refuses the equal text, so the total stays at 1. The last line is checked because the
    // refusal writes a line of its own first.
    EXPECT_EQ(log.lines.last(), "Debug: Added Smart Source. Total count: 1");
    // One second more changes the time in the text, so the third sample is no duplicate.
    environment.fakes.time->advance(std::chrono::seconds(1));
    store->debugAddSampleSource();
    EXPECT_EQ(log.lines.last(), "Debug: Added Smart Source. Total count: 2");
}

namespace {

// The first capture after the start too: its file of several megabytes, read at the start, has not been
// written yet when the count would be shown.
TEST_F(SmartSourceManagerTest, ACountIsConfirmedOnlyOnceTheFileHoldsTheSource)
{
    // Three texts of 8 MiB each bring the file to over 24 MiB, so writing it takes a while. The
    // page number keeps the texts apart.
    QJsonArray pages;
    for (int page = 0; page < 3; ++page)
        pages.append(toJson(textSource(QStringLiteral("page %1 ").arg(page) + QString(8 * 1024 * 1024, u'p'))));
    QFile file(defaults().filePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(QJsonObject{{key, pages}}).toJson());
    file.close();
    platform::UserDefaults::resetAll();
    const std::unique_ptr<SmartSourceManager> store = makeStore();
    ASSERT_EQ(store->sources.size(), 3);

    const SmartSource captured = textSource(QStringLiteral("captured right after the start"));
    ASSERT_TRUE(store->add(captured));
    bool confirmed = false;
    bool inTheFile = false;
    // The lambda uses locals of the test, so the test waits for it below. It reads the file inside
    // the callback, because a look after the wait could find data written only after the
    // confirmation.
    store->afterSaved([&] {
        confirmed = true;
        QFile written(defaults().filePath());
        inTheFile = written.open(QIODevice::ReadOnly) && written.readAll().contains(captured.rawText.toUtf8());
    });

    // No events are processed between afterSaved and here, so this rules out a callback run at
    // once from within afterSaved.
    EXPECT_FALSE(confirmed) << "not before the file holds it";
    EXPECT_TRUE(testsupport::waitUntil([&] { return confirmed; }, 60s));
    EXPECT_TRUE(inTheFile);
}

TEST_F(SmartSourceManagerTest, ACaptureTheFileCouldNotTakeIsNotConfirmed)
{
    // A file where the settings folder would be: no write can succeed.
    QFile blocker(config.path() + "/blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    testsupport::ScopedEnv env;
    env.set("VENDRIGAL_CONFIG_DIR", (config.path() + "/blocker/inner").toLocal8Bit());
    // Comes after the variable is set, so that the settings are opened anew under the blocked
    // folder.
    platform::UserDefaults::resetAll();
    const std::unique_ptr<SmartSourceManager> store = makeStore();
    bool confirmed = false;
    int notSaved = 0;
    QObject::connect(store.get(), &SmartSourceManager::notSaved, [&] { ++notSaved; });

    ASSERT_TRUE(store->add(textSource(QStringLiteral("captured onto a disk that takes nothing"))));
    store->afterSaved([&] { confirmed = true; });

    // Waiting for the failure report gives a definite point at which to look; checking confirmed
    // without it would only show that no answer had come yet.
    EXPECT_TRUE(testsupport::waitUntil([&] { return notSaved == 1; }, 10s));
    EXPECT_FALSE(confirmed);
    EXPECT_EQ(store->sources.size(), 1) << "kept in memory";
    // Keeps the values that could not be written from staying in memory for the next test.
    platform::UserDefaults::resetAll();
}

} // namespace
