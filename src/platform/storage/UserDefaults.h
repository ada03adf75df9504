#pragma once

#include <QByteArray>
#include <QFuture>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace platform {

class SerialQueue;

// The user's defaults: one JSON object per suite, kept in <config dir>/<suite>.json.
// Values keep their JSON type (string, integral or fractional number, bool, array, object), so a reader
// can tell a stored 10 from "10". The file is read once, on first use. A change takes effect in memory at
// once; the file is written whole and atomically (every byte checked, synced, then renamed into place) on
// a worker thread of the suite's own (a large suite's write never holds up another's), so a caller never
// waits for the disk. Changes made while a write waits for the worker go into that write: the file always
// ends up with the latest values. A write that fails (a full disk, a read-only folder, no free file
// descriptor) leaves the file as it was, keeps the changes in memory and is tried again after a second,
// then less often; the failure handler hears of it once, and again only after a write has succeeded.
// Only the user may read the folder (0700, also one that existed before) and the files (0600). A file
// that cannot be read as JSON, that is no regular file (a named pipe, a device), that is larger than any
// file written here, or a link to nothing in its place, is set aside (never overwritten) and reported.
// A file that exists but cannot be read at all (its permissions, an I/O error, a folder in its place) is
// never replaced: changes then stay in memory for this run, the setters report them as not written and
// the failure handler hears of it. Safe to use from any thread.
class UserDefaults {
public:
    static constexpr const char* StandardSuite = "com.vendrigal.Vendrigal";
    // No file is written larger, and a larger one is not read: ten Smart Sources of the largest pages
    // fetched (16 MiB each) make about 160 MiB, and reading this much takes about 0.8 GB for a few seconds.
    static constexpr qint64 maxFileBytes = qint64(256) * 1024 * 1024;

    // Hears, on a settings writer's thread, of a file whose changes could not be written (its path): once
    // when the first write fails or the file cannot be replaced, and again only after a write of it has
    // succeeded; a file that failed before the handler was set is reported then. The handler is never
    // called after it is replaced; an empty one ends the reports.
    using WriteFailureHandler = std::function<void(const QString& path)>;
    static void setWriteFailureHandler(WriteFailureHandler handler);

    static UserDefaults& standard();
    static UserDefaults& suite(const QString& name);
    // $VENDRIGAL_CONFIG_DIR, else $XDG_CONFIG_HOME/vendrigal, else ~/.config/vendrigal.
    static QString configDirectory();
    // Makes the folder, readable by its owner only, when it is missing (and closes an existing one of
    // the user's to others); false when it cannot be made.
    static bool makeFolder(const QString& path);
    // Forgets every loaded suite, so the next use reads the files again (tests only). Pending writes
    // are finished first.
    static void resetAll();
    // Waits until every change of every suite is written, trying a failed write once more; false when
    // a file could not be written. Called before the program ends.
    static bool flushAll();
    // A suite of its own for values that used to live in the standard suite: the keys still found in
    // the standard suite move here (written here first, then removed there), so a large value no longer
    // makes every change of the standard suite rewrite it.
    static UserDefaults& splitSuite(const QString& name, const QStringList& keysFromStandard);

    QString filePath() const;
    bool contains(const QString& key) const;
    std::optional<QJsonValue> value(const QString& key) const;
    std::optional<QString> string(const QString& key) const;
    // Only a number without a fractional part counts as an integer.
    std::optional<qint64> integer(const QString& key) const;
    std::optional<bool> boolean(const QString& key) const;
    std::optional<QStringList> stringList(const QString& key) const;
    // A JSON array or object stored under the key, as compact JSON text.
    std::optional<QByteArray> jsonData(const QString& key) const;

    // Each setter has the file written. It returns false when the change will not reach the file: the
    // file could not be read (it is never replaced), or the last write of the file failed (that write
    // logged why; the next change tries again).
    bool set(const QString& key, const QJsonValue& value);
    // Stores JSON text (an array or an object) as structured JSON, readable in the file.
    bool setJsonData(const QString& key, const QByteArray& json);
    bool remove(const QString& key);

    // Finishes once every change made so far has been written: true when the file holds them.
    QFuture<bool> written();
    // The same, waiting on the calling thread (never on the GUI thread while the program runs).
    bool flush();

    explicit UserDefaults(QString suiteName);
    // Finishes the pending write first.
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

private:
    void loadIfNeeded() const;
    // Reads the file; false when it exists but could not be read.
    bool readFile() const;
    // Has the file written with the values as they are by then; false when the change will not reach it.
    bool requestWriteLocked();
    // On the worker: writes the latest values; after a failure, asks for a retry.
    void writeLatest();
    // On the worker: the retry of a failed write, unless a write is under way.
    void retry();
    // Waits for one more write when the last one failed; whether the file holds the changes.
    bool writeOnceMore();
    bool writeFile(const QJsonObject& values) const;
    // On the worker: tells the failure handler, unless it was told since the last good write.
    void reportFailure();
    // On the worker: the same, when the last write failed or the file is never written.
    void reportIfFailing();
    void moveFrom(UserDefaults& other, const QStringList& keys);

    QString suiteName_;
    // Fixed when the suite is made, so a write still pending when the folder setting changes (tests)
    // goes where its values came from.
    QString path_;
    mutable std::mutex mutex_;
    mutable bool loaded_ = false;
    // The file exists but could not be read: it is never written, so that nothing the user had is lost.
    mutable bool unreadable_ = false;
    mutable bool reportedRefusedWrite_ = false;
    mutable QJsonObject values_;
    // Changes meant for the file, and how many of them the last finished write held.
    std::uint64_t changes_ = 0;
    std::uint64_t writtenChanges_ = 0;
    // A write is queued that has not yet taken the values.
    bool writeQueued_ = false;
    bool lastWriteFailed_ = false;
    // Writes tried so far, and how long after a failed one the next is tried.
    std::uint64_t attempts_ = 0;
    std::chrono::milliseconds retryDelay_{0};
    // The failure handler heard of this file since its last good write (worker only).
    bool failureReported_ = false;
    std::condition_variable writeFinished_;
    // Declared last: it ends first.
    std::unique_ptr<SerialQueue> writer_;
};

} // namespace platform
