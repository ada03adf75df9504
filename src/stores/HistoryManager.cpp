/*
 * Holds a list of texts in memory and mirrors it to the user defaults as a JSON array. Each change
 * edits the list, trims it where it may be too long, and saves it whole. Adding also schedules a
 * signal for after the current call. Loading trims in memory only, so the stored list stays as it
 * was until the next save.
 */
#include "stores/HistoryManager.h"

#include "stores/AppSettings.h"
#include "common/StoredEntries.h"
#include "platform/runtime/Log.h"
#include "platform/Scheduler.h"
#include "platform/storage/UserDefaults.h"

#include <QJsonArray>
#include <QPointer>
#include <QScreen>

using platform::Log;
using platform::UserDefaults;

namespace {

// The text without its trailing white space and line breaks. QChar::isSpace is exactly that set:
// the space separators, tab, the line feeds U+000A to U+000D, U+0085, U+2028 and U+2029.
QString withoutTrailingWhitespace(const QString& text)
{
    // Runs down to 0 for a text of white space alone, which gives the empty text that add()
    // ignores.
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return text.left(end);
}

} // namespace

HistoryManager::HistoryManager()
{
    load();
}

void HistoryManager::add(const QString& text, QScreen* screen)
{
    const QString entry = withoutTrailingWhitespace(text);
    // Only the newest entry is compared: with A, B in the queue, adding A is ignored but adding B
    // gives B, A, B.
    if (entry.isEmpty() || (!items_.isEmpty() && items_.first() == entry))
        return;
    items_.prepend(entry);
    trimToLimit();
    save();

    // Counted now, after trimming: an eleventh text under a limit of 10 reports 10, whatever
    // changes before the signal goes out.
    const int count = int(items_.size());
    // The queue and the screen may both be destroyed before the callback runs; the guarded
    // pointers then read as null.
    const QPointer<HistoryManager> alive = this;
    const QPointer<QScreen> reportedScreen = screen;
    platform::scheduler().after(std::chrono::milliseconds(0), [alive, count, reportedScreen] {
        if (alive)
            Q_EMIT alive->added(count, reportedScreen.data());
    });
}

void HistoryManager::deleteAt(int index)
{
    if (index < 0 || index >= items_.size())
        return;
    items_.removeAt(index);
    save();
}

void HistoryManager::clear()
{
    items_.clear();
    save();
}

void HistoryManager::applyLimit()
{
    trimToLimit();
    save();
}

void HistoryManager::trimToLimit()
{
    const auto limit = AppSettings::historyLimit();
    // The newest texts come first, so cutting the end drops the oldest.
    if (limit && items_.size() > *limit)
        items_.resize(*limit);
}

void HistoryManager::load()
{
    const StoredEntries::Load loaded = StoredEntries::load(
        UserDefaults::standard(), QString::fromLatin1(storageKey), StoredEntries::Shape::list,
        [this](const QString&, const QJsonValue& value) -> std::optional<QString> {
            if (!value.isString())
                return QStringLiteral("not a text");
            items_.append(value.toString());
            return std::nullopt;
        });
    if (!loaded.stored)
        return;
    if (loaded.wrongShape) {
        Log::line(QStringLiteral("[HistoryManager] Stored queue is not a list; starting with an empty queue"));
        return;
    }
    // An entry that is not a text is skipped on its own, so the texts around it are kept.
    for (const StoredEntries::Failure& failure : loaded.failures)
        Log::line(QStringLiteral("[HistoryManager] Skipped stored queue entry %1: %2").arg(failure.entry, failure.reason));
    trimToLimit();
}

void HistoryManager::save()
{
    UserDefaults::standard().set(QString::fromLatin1(storageKey), QJsonArray::fromStringList(items_));
}
