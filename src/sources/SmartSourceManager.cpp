#include "sources/SmartSourceManager.h"

#include "common/GraphemeText.h"
#include "common/StoredEntries.h"
#include "platform/runtime/Log.h"
#include "platform/Clock.h"
#include "platform/storage/UserDefaults.h"

#include <QFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <algorithm>

using platform::Log;

namespace {

constexpr qsizetype titleLength = 72;
constexpr qsizetype previewLength = 180;

QString linesAsSpaces(QString text)
{
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

// The address as written back after parsing, or the trimmed text when it does not parse; none when
// it is empty after trimming.
std::optional<QString> canonicalAddress(const std::optional<QString>& address)
{
    if (!address)
        return std::nullopt;
    const QString trimmed = address->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QUrl url(trimmed, QUrl::StrictMode);
    return url.isValid() ? url.toString(QUrl::FullyEncoded) : trimmed;
}

bool isLegacyDebugSample(const SmartSource& source)
{
    return source.title == QStringLiteral("Sample Smart Source")
        || source.preview == QStringLiteral("This is a test preview.")
        || source.rawText.contains(QStringLiteral("sample smart source used for debugging"));
}

} // namespace

platform::UserDefaults& SmartSourceManager::defaults()
{
    return platform::UserDefaults::splitSuite(QString::fromLatin1(suiteName),
                                              {QString::fromLatin1(storageKey), QString::fromLatin1(unreadableStorageKey)});
}

SmartSourceManager::SmartSourceManager()
{
    load();
}

void SmartSourceManager::afterSaved(std::function<void()> then)
{
    QFuture<bool> written = defaults().written();
    written.then(this, [this, then = std::move(then)](bool saved) {
        if (saved)
            then();
        else
            Q_EMIT notSaved();
    });
}

namespace {

// Whether the text is its own normal form, found by one scan without copying: no CR, no white space
// but single spaces and line breaks, none at either end of a line or of the text, at most one blank
// line in a row. Stored texts are, so normalising them again costs no copy.
bool isNormalized(const QString& text)
{
    const qsizetype size = text.size();
    if (size == 0)
        return true;
    if (text.front().isSpace() || text.back().isSpace())
        return false;
    for (qsizetype i = 1; i + 1 < size; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n')) {
            const bool blankLine = text.at(i + 1) == QLatin1Char('\n');
            if (blankLine)
                ++i;
            if (text.at(i - (blankLine ? 2 : 1)).isSpace() || text.at(i + 1).isSpace())
                return false;
        } else if (c == QLatin1Char(' ')) {
            if (text.at(i - 1).isSpace() || text.at(i + 1).isSpace())
                return false;
        } else if (c.isSpace()) {
            return false;
        }
    }
    return true;
}

} // namespace

QString SmartSourceManager::normalizeRawText(const QString& text)
{
    if (isNormalized(text))
        return text;
    // One pass over the text, equivalent to: unify CR LF and CR to LF, split into lines, collapse each
    // line's white space runs to one space and trim it, drop leading blank lines, reduce every run of
    // blank lines to one, join with LF and trim. Fetched pages are large, so no per-line copies.
    // QChar::isSpace is exactly the white space set used throughout: category Z, tab, U+000A..U+000D
    // and U+0085 (all of them in the BMP, so a surrogate is never taken for one).
    QString normalized;
    normalized.reserve(text.size());
    int lineBreaks = 0; // since the last visible character
    bool spaceInLine = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            ++lineBreaks;
            spaceInLine = false;
        } else if (c.isSpace()) {
            spaceInLine = true;
        } else {
            if (!normalized.isEmpty()) {
                if (lineBreaks >= 2)
                    normalized += QStringLiteral("\n\n");
                else if (lineBreaks == 1)
                    normalized += QLatin1Char('\n');
                else if (spaceInLine)
                    normalized += QLatin1Char(' ');
            }
            normalized += c;
            lineBreaks = 0;
            spaceInLine = false;
        }
    }
    return normalized;
}

QString SmartSourceManager::makeTitle(const QString& text)
{
    const QString normalized = normalizeRawText(text);
    for (const QString& rawLine : normalized.split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty())
            continue;
        if (line.split(QLatin1Char(' ')).size() >= 2 && GraphemeText::count(line) >= 12)
            return GraphemeText::truncated(line, titleLength);
    }
    return GraphemeText::truncated(linesAsSpaces(normalized), titleLength);
}

QString SmartSourceManager::normalizeDisplayText(const QString& text, const QString& fallback, qsizetype maxLength)
{
    const QString oneLine = linesAsSpaces(normalizeRawText(text)).simplified();
    const QString chosen = oneLine.isEmpty() ? fallback : oneLine;
    return GraphemeText::truncated(linesAsSpaces(chosen), maxLength);
}

QString SmartSourceManager::previewFallback(const QString& normalizedText)
{
    return GraphemeText::truncated(linesAsSpaces(normalizedText), previewLength);
}

bool SmartSourceManager::add(const SmartSource& source)
{
    const QString normalized = normalizeRawText(source.rawText);
    if (normalized.isEmpty()) {
        Log::line(QStringLiteral("[SmartSourceManager] skipped empty Smart Source"));
        return false;
    }
    // Stored texts are normalised (on add, on update and at load), so they compare as they are.
    for (const SmartSource& stored : sources) {
        if (stored.rawText == normalized) {
            Log::line(QStringLiteral("[SmartSourceManager] skipped duplicate Smart Source"));
            return false;
        }
    }
    if (const auto address = canonicalAddress(source.sourceURL)) {
        for (const SmartSource& stored : sources) {
            if (canonicalAddress(stored.sourceURL) == address) {
                Log::line(QStringLiteral("[SmartSourceManager] skipped duplicate Smart Source URL"));
                return false;
            }
        }
    }

    SmartSource value = source;
    value.rawText = normalized;
    value.title = normalizeDisplayText(source.title, makeTitle(normalized), titleLength);
    value.preview = normalizeDisplayText(source.preview, previewFallback(normalized), previewLength);
    sources.prepend(value);
    if (sources.size() > maxSources)
        sources.removeLast();
    saveAndAnnounce();
    return true;
}

std::optional<SmartSource> SmartSourceManager::updateContent(const QUuid& id, const SmartSource& fetchedSource)
{
    const QString normalized = normalizeRawText(fetchedSource.rawText);
    if (normalized.isEmpty())
        return std::nullopt;
    const auto it = std::find_if(sources.begin(), sources.end(), [&](const SmartSource& s) { return s.id == id; });
    if (it == sources.end())
        return std::nullopt;

    SmartSource merged = *it;
    if (merged.type == SmartSourceType::unknown)
        merged.type = fetchedSource.type;
    merged.rawText = normalized;
    merged.title = normalizeDisplayText(
        fetchedSource.title, normalizeDisplayText(it->title, makeTitle(normalized), titleLength), titleLength);
    merged.preview = normalizeDisplayText(fetchedSource.preview, previewFallback(normalized), previewLength);
    if (fetchedSource.sourceURL)
        merged.sourceURL = fetchedSource.sourceURL;
    if (merged == *it)
        return merged;

    *it = merged;
    saveAndAnnounce();
    Log::line(QStringLiteral("[SmartSourceManager] updated URL Smart Source content: ") + merged.title);
    return merged;
}

void SmartSourceManager::updateTitle(const QUuid& id, const QString& title)
{
    const QString newTitle = normalizeDisplayText(title, QString(), titleLength);
    if (newTitle.isEmpty())
        return;
    const auto it = std::find_if(sources.begin(), sources.end(), [&](const SmartSource& s) { return s.id == id; });
    if (it == sources.end() || it->title == newTitle)
        return;
    it->title = newTitle;
    saveAndAnnounce();
    Log::line(QStringLiteral("[SmartSourceManager] updated AI title: ") + newTitle);
}

void SmartSourceManager::remove(const QUuid& id)
{
    sources.removeIf([&](const SmartSource& s) { return s.id == id; });
    saveAndAnnounce();
}

void SmartSourceManager::clear()
{
    sources.clear();
    saveAndAnnounce();
}

std::optional<SmartSource> SmartSourceManager::source(const QUuid& id) const
{
    for (const SmartSource& stored : sources) {
        if (stored.id == id)
            return stored;
    }
    return std::nullopt;
}

void SmartSourceManager::saveAndAnnounce()
{
    save();
    Q_EMIT changed();
}

void SmartSourceManager::save()
{
    QJsonArray array;
    for (const SmartSource& source : sources)
        array.append(toJson(source));
    defaults().set(QString::fromLatin1(storageKey), array);
}

void SmartSourceManager::load()
{
    platform::UserDefaults& defaults = SmartSourceManager::defaults();
    // An entry that cannot be read is set aside with a log line instead of costing the whole list.
    const StoredEntries::Load loaded = StoredEntries::load(
        defaults, QString::fromLatin1(storageKey), StoredEntries::Shape::list,
        [this](const QString&, const QJsonValue& value) -> std::optional<QString> {
            QString error;
            auto source = smartSourceFromJson(value, &error);
            if (!source)
                return error;
            // This store writes normalised texts only; a text edited elsewhere is normalised here, so
            // that the duplicate check can compare stored texts as they are.
            source->rawText = normalizeRawText(source->rawText);
            sources.append(*source);
            return std::nullopt;
        });
    if (!loaded.stored)
        return;

    QJsonArray unreadable;
    QStringList problems;
    for (const StoredEntries::Failure& failure : loaded.failures) {
        unreadable.append(failure.value);
        problems.append(QStringLiteral("entry %1: %2").arg(failure.entry, failure.reason));
    }
    if (loaded.wrongShape) {
        unreadable.append(loaded.storedValue);
        problems.append(QStringLiteral("the stored value is not a list"));
    }
    if (!unreadable.isEmpty()) {
        Log::line(QStringLiteral("Failed to load Smart Sources: ") + problems.join(QStringLiteral("; ")));
        StoredEntries::setAside(defaults, QString::fromLatin1(unreadableStorageKey), unreadable);
        Log::line(QStringLiteral("[SmartSourceManager] kept %1 unreadable Smart Source entries under %2")
                      .arg(unreadable.size())
                      .arg(QString::fromLatin1(unreadableStorageKey)));
    }

    const qsizetype removed = sources.removeIf(isLegacyDebugSample);
    // Once set aside, the unreadable entries leave the list, so that the next launch does not set them
    // aside a second time.
    if (removed > 0 || !unreadable.isEmpty())
        save();
    if (removed > 0)
        Log::line(QStringLiteral("Removed legacy debug Smart Sources: ") + QString::number(removed));
}

void SmartSourceManager::debugAddSampleSource()
{
    const QDateTime now = platform::clock().now();
    const QString text =
        QStringLiteral("Debug source created at ") + now.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
    SmartSource source;
    source.id = QUuid::createUuid();
    source.type = SmartSourceType::text;
    source.title = QStringLiteral("Debug Smart Source");
    source.preview = text;
    source.rawText = text;
    source.createdAt = now;
    add(source);
    Log::line(QStringLiteral("Debug: Added Smart Source. Total count: ") + QString::number(sources.size()));
}
