/*
 * Keeps settings in memory as one JSON object per suite and lets a worker thread of the suite
 * carry them to disk. Readers load the file on first use and then answer from memory. The setters
 * change values_, and requestWriteLocked counts the change and queues writeLatest, which copies
 * the values under mutex_ and writes them without it. The counts changes_, writtenChanges_ and
 * attempts_ tell the waiting methods when a write has ended. The registry of suites, each suite's
 * values and the failure handler have separate mutexes.
 */
#include "platform/storage/UserDefaults.h"

#include "platform/runtime/Log.h"
#include "platform/runtime/SerialQueue.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::mutex& registryMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<QString, std::unique_ptr<UserDefaults>>& registry()
{
    // Owns the suites. Each stays at one address, so a reference handed out by suite() holds until
    // the registry is cleared.
    static std::map<QString, std::unique_ptr<UserDefaults>> suites;
    return suites;
}

constexpr QFileDevice::Permissions ownerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// A folder needs the execute bit as well, or its owner could not reach the files in it.
constexpr QFileDevice::Permissions ownerOnlyFolder = ownerOnlyFile | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions othersAccess = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
    | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

// Moves a file that is not a JSON object out of the way so that the next write cannot destroy what the
// user had; false when it could not be moved. The copy is the user's only, as the file was meant to be.
bool setAside(const QString& path, const QString& reason)
{
    // The name is exact to the second. QFile::rename does not overwrite, so if that name is taken
    // the move fails and the file stays where it is.
    const QString kept = path + ".corrupt-" + QDateTime::currentDateTimeUtc().toString("yyyyMMddHHmmss");
    if (!QFile::rename(path, kept)) {
        Log::line(QStringLiteral("[UserDefaults] could not read %1 (%2) nor move it aside; it will not be replaced")
                      .arg(path, reason));
        return false;
    }
    // setPermissions follows a link, so it would change the target's permissions.
    if (!QFileInfo(kept).isSymLink())
        QFile::setPermissions(kept, ownerOnlyFile);
    Log::line(QStringLiteral("[UserDefaults] could not read %1 (%2); kept it as %3 and started empty")
                  .arg(path, reason, kept));
    // readFile passes this on as a success without values: the suite starts empty and may write a
    // new file.
    return true;
}

// A failed write is tried again after this, doubling up to a minute, until one succeeds.
constexpr std::chrono::milliseconds firstRetry{1000};
// The delays run 1, 2, 4, 8, 16 and 32 seconds, then stay at 60, because the next doubling would
// give 64.
constexpr std::chrono::milliseconds lastRetry{60000};

std::mutex& failureHandlerMutex()
{
    static std::mutex mutex;
    return mutex;
}

UserDefaults::WriteFailureHandler& failureHandler()
{
    static UserDefaults::WriteFailureHandler handler;
    return handler;
}

// What stands at a settings file's place when it is no regular file.
QString kindOfFile(mode_t mode)
{
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    return QStringLiteral("no regular file");
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

void UserDefaults::setWriteFailureHandler(WriteFailureHandler handler)
{
    {
        // Released before the registry is locked. resetAll and flushAll hold the registry while
        // they wait for a worker, and that worker may need this mutex to report a failure; holding
        // both here could deadlock.
        std::lock_guard lock(failureHandlerMutex());
        failureHandler() = std::move(handler);
    }
    // A file that failed before there was anyone to tell is told now.
    std::lock_guard lock(registryMutex());
    // Asked on each suite's own worker, because failureReported_ is used only there and has no
    // lock.
    for (auto& [name, suite] : registry())
        suite->writer_->async([suite = suite.get()] { suite->reportIfFailing(); });
}

UserDefaults::UserDefaults(QString suiteName)
    : suiteName_(std::move(suiteName))
    , path_(configDirectory() + "/" + suiteName_ + ".json")
    , writer_(std::make_unique<SerialQueue>(QStringLiteral("com.vendrigal.settingswriter")))
{
}

// The writer, the last member, ends first: a write still running finishes, a retry still waiting is
// dropped.
UserDefaults::~UserDefaults()
{
    flush();
}

UserDefaults& UserDefaults::standard()
{
    return suite(QString::fromLatin1(StandardSuite));
}

// The name must not be that of the standard suite: the keys would be found in place, written, and
// then removed from the same file.
UserDefaults& UserDefaults::splitSuite(const QString& name, const QStringList& keysFromStandard)
{
    UserDefaults& own = suite(name);
    own.moveFrom(standard(), keysFromStandard);
    return own;
}

void UserDefaults::moveFrom(UserDefaults& other, const QStringList& keys)
{
    // Collected before mutex_ is taken, since value() locks the other suite. The two suites'
    // mutexes are never held together in a move.
    QJsonObject moving;
    for (const QString& key : keys) {
        if (const auto value = other.value(key))
            moving.insert(key, *value);
    }
    if (moving.isEmpty())
        return;
    {
        std::lock_guard lock(mutex_);
        loadIfNeeded();
        // A value already here is newer: once moved, a key is written here only.
        for (auto it = moving.constBegin(); it != moving.constEnd(); ++it) {
            if (!values_.contains(it.key()))
                values_.insert(it.key(), it.value());
        }
        // Also false when the last finished write failed, although a new one is now queued. The
        // keys then stay in the other suite too, and a later call can finish the move.
        if (!requestWriteLocked())
            return;
    }
    // The keys leave the other file only once they are safely here (a move happens once per key).
    if (!flush())
        return;
    // If a removal does not reach the other file, the next run finds the key there again, keeps
    // the value of this suite and repeats the removal.
    for (const QString& key : moving.keys())
        other.remove(key);
    Log::line(QStringLiteral("[UserDefaults] moved %1 to %2").arg(moving.keys().join(QStringLiteral(", ")), filePath()));
}

// Makes the suite on first use without reading its file; the first access to a value does that,
// outside the registry lock.
UserDefaults& UserDefaults::suite(const QString& name)
{
    std::lock_guard lock(registryMutex());
    auto& slot = registry()[name];
    if (!slot)
        slot = std::make_unique<UserDefaults>(name);
    return *slot;
}

// Ends every suite, so no reference got from suite() earlier may be used afterwards.
void UserDefaults::resetAll()
{
    std::lock_guard lock(registryMutex());
    // Each suite finishes its write as it goes.
    registry().clear();
}

bool UserDefaults::flushAll()
{
    // Held until all the writes have ended, so a thread that asks for a suite meanwhile has to
    // wait.
    std::lock_guard lock(registryMutex());
    bool allWritten = true;
    // allWritten stands last so that a failure in one suite does not keep the following ones from
    // being flushed.
    for (auto& [name, suite] : registry())
        allWritten = (suite->flush() || suite->writeOnceMore()) && allWritten;
    return allWritten;
}

QString UserDefaults::configDirectory()
{
    const QByteArray overridden = qgetenv("VENDRIGAL_CONFIG_DIR");
    // A variable that is set but empty counts as unset, here and for XDG_CONFIG_HOME below.
    if (!overridden.isEmpty())
        return QString::fromLocal8Bit(overridden);
    const QByteArray xdg = qgetenv("XDG_CONFIG_HOME");
    const QString base = xdg.isEmpty() ? QDir::homePath() + "/.config" : QString::fromLocal8Bit(xdg);
    return base + "/vendrigal";
}

bool UserDefaults::makeFolder(const QString& path)
{
    const QFileInfo folder(path);
    if (folder.isDir()) {
        // A folder made by an earlier version, or by hand, is closed to others too.
        if ((folder.permissions() & othersAccess) && folder.ownerId() == ::getuid()
            && QFile::setPermissions(path, ownerOnlyFolder))
            Log::line(QStringLiteral("[UserDefaults] made %1 readable by its owner only").arg(path));
        // An existing folder counts as made even if its permissions could not be changed.
        return true;
    }
    const QString parent = folder.absolutePath();
    // Missing parents get the default permissions; only the last folder is made owner-only. The
    // second check covers a folder that someone else made in the meantime, which makes mkdir fail.
    return QDir().mkpath(parent) && (QDir().mkdir(path, ownerOnlyFolder) || QFileInfo(path).isDir());
}

QString UserDefaults::filePath() const
{
    return path_;
}

// Call with mutex_ held. The file is read at most once, even if that fails: values_ then stays
// empty and unreadable_ keeps every later change from being written.
void UserDefaults::loadIfNeeded() const
{
    if (loaded_)
        return;
    loaded_ = true;
    unreadable_ = !readFile();
}

// True covers three cases that all allow writing: values were read, there was no file, or the file
// was set aside. False forbids writing for as long as the suite lives.
bool UserDefaults::readFile() const
{
    const QFileInfo info(filePath());
    // A link to nothing: every write would fail on it. It is moved aside like any unreadable file (its
    // target, were it ever made, is left alone).
    if (info.isSymLink() && !info.exists())
        return setAside(filePath(), QStringLiteral("a link to %1, which does not exist").arg(info.symLinkTarget()));
    // Opened without waiting (a named pipe would block here for good) and judged by what was opened.
    const int fd = ::open(QFile::encodeName(filePath()).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // Nothing is there to lose: either the file is missing or a part of its path is not a folder.
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR))
        return true;
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0) {
        // Saved first, because close and the logging may change errno.
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        Log::line(QStringLiteral("[UserDefaults] could not open %1: %2; it will not be replaced")
                      .arg(filePath(), errnoText(error)));
        return false;
    }
    if (S_ISDIR(status.st_mode)) {
        ::close(fd);
        Log::line(QStringLiteral("[UserDefaults] could not open %1: it is a folder; it will not be replaced")
                      .arg(filePath()));
        return false;
    }
    // Checked before anything is read into memory. A file of exactly maxFileBytes (268435456
    // bytes) still passes, as writeFile may produce one of that size.
    if (!S_ISREG(status.st_mode) || status.st_size > maxFileBytes) {
        ::close(fd);
        return setAside(filePath(), S_ISREG(status.st_mode)
                                        ? QStringLiteral("%1 bytes, more than the %2 a settings file can hold")
                                              .arg(status.st_size)
                                              .arg(maxFileBytes)
                                        : kindOfFile(status.st_mode));
    }
    QFile file;
    QByteArray bytes;
    // If this open succeeds, QFile closes the descriptor; if it fails, closing it is still up to
    // us.
    if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        bytes = file.readAll();
    else
        ::close(fd);
    // readAll returns what it has when a read fails halfway. Without this check the cut-off text
    // would pass for broken JSON and an intact file would be moved aside.
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        Log::line(QStringLiteral("[UserDefaults] could not open %1: %2; it will not be replaced")
                      .arg(filePath(), file.errorString()));
        return false;
    }
    file.close();
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return setAside(filePath(), error.errorString());
    if (!document.isObject())
        return setAside(filePath(), QStringLiteral("not a JSON object"));
    values_ = document.object();
    return true;
}

// Call with mutex_ held, after changing values_.
bool UserDefaults::requestWriteLocked()
{
    if (unreadable_) {
        if (!reportedRefusedWrite_) {
            Log::line(QStringLiteral("[UserDefaults] did not write %1: it could not be read, and writing would "
                                     "replace what it holds; changes are kept until Vendrigal quits")
                          .arg(path_));
            // Left to the worker because failureReported_ belongs to it, and because the handler
            // must not run while mutex_ is held here.
            writer_->async([this] { reportFailure(); });
        }
        reportedRefusedWrite_ = true;
        return false;
    }
    // Counted even when a write is already queued, since that write will take this change along.
    // Three changes made before the worker starts give changes_ 3 and a single write, which then
    // sets writtenChanges_ to 3.
    ++changes_;
    if (!writeQueued_) {
        writeQueued_ = true;
        writer_->async([this] { writeLatest(); });
    }
    // The write just queued has no result yet, so this tells how the last finished one went;
    // before the first it is true.
    return !lastWriteFailed_;
}

void UserDefaults::writeLatest()
{
    QJsonObject values;
    std::uint64_t changes = 0;
    {
        std::lock_guard lock(mutex_);
        // The copy and the clearing of writeQueued_ share one lock: a change made after it is not
        // in this copy and so queues a write of its own.
        values = values_;
        changes = changes_;
        writeQueued_ = false;
    }
    const bool written = writeFile(values);
    // The handler hears of a failure before the waiting threads are woken below, and without
    // mutex_ held.
    if (written)
        failureReported_ = false;
    else
        reportFailure();
    std::lock_guard lock(mutex_);
    if (written && lastWriteFailed_)
        Log::line(QStringLiteral("[UserDefaults] wrote %1 after an earlier attempt failed").arg(path_));
    // A failed attempt counts too, otherwise flush would wait for as long as the disk stays full.
    // lastWriteFailed_ carries the outcome.
    writtenChanges_ = changes;
    lastWriteFailed_ = !written;
    ++attempts_;
    // Nothing may stay unwritten because no further change comes: a failed write is tried again.
    retryDelay_ = written ? std::chrono::milliseconds(0) : std::clamp(retryDelay_ * 2, firstRetry, lastRetry);
    // A write that is already queued serves as the retry.
    if (!written && !writeQueued_)
        writer_->after(retryDelay_, [this] { retry(); });
    writeFinished_.notify_all();
}

void UserDefaults::retry()
{
    {
        std::lock_guard lock(mutex_);
        // A newer write may have been queued, or have succeeded, while this retry waited.
        if (writeQueued_ || !lastWriteFailed_)
            return;
        // Marked as queued so that changes made before writeLatest copies the values join this
        // write. It is called directly because this already runs on the worker.
        writeQueued_ = true;
    }
    writeLatest();
}

bool UserDefaults::writeOnceMore()
{
    std::unique_lock lock(mutex_);
    if (unreadable_ || !lastWriteFailed_)
        return !lastWriteFailed_;
    const std::uint64_t attempts = attempts_;
    if (!writeQueued_) {
        writeQueued_ = true;
        writer_->async([this] { writeLatest(); });
    }
    // Waits on attempts_ because a repeated write without new changes leaves writtenChanges_ as it
    // was.
    writeFinished_.wait(lock, [&] { return attempts_ > attempts; });
    return !lastWriteFailed_;
}

void UserDefaults::reportFailure()
{
    // Held during the call, so a handler that has been replaced is not called again. The handler
    // must therefore not set another one, ask for a suite or wait for a write: flushAll and
    // resetAll may hold the registry while they wait for this very worker.
    std::lock_guard lock(failureHandlerMutex());
    // Without a handler the failure is not marked as reported, so one set later can still be told.
    if (failureReported_ || !failureHandler())
        return;
    failureReported_ = true;
    failureHandler()(path_);
}

void UserDefaults::reportIfFailing()
{
    bool failing = false;
    {
        // Released before the handler runs, so the handler can read this suite's values.
        std::lock_guard lock(mutex_);
        failing = lastWriteFailed_ || (unreadable_ && reportedRefusedWrite_);
    }
    if (failing)
        reportFailure();
}

// The new content goes to a temporary file beside the old one and replaces it only once every byte of
// it is on the disk: a short write (a full disk, the file size limit), a failed flush or sync leaves the
// old file whole.
bool UserDefaults::writeFile(const QJsonObject& values) const
{
    if (!makeFolder(QFileInfo(path_).absolutePath())) {
        Log::line(QStringLiteral("[UserDefaults] could not create the folder of %1").arg(path_));
        return false;
    }
    const QByteArray content = QJsonDocument(values).toJson(QJsonDocument::Indented);
    // Uses the same limit as readFile, so a file written here is not refused for its size on the
    // next start.
    if (content.size() > maxFileBytes) {
        Log::line(QStringLiteral("[UserDefaults] did not write %1: its %2 bytes are more than the %3 a settings "
                                 "file can hold")
                      .arg(path_)
                      .arg(content.size())
                      .arg(maxFileBytes));
        return false;
    }
    QSaveFile file(path_);
    const auto failed = [&](const QString& reason) {
        file.cancelWriting();
        Log::line(QStringLiteral("[UserDefaults] could not write %1: %2").arg(path_, reason));
        return false;
    };
    // The permissions are set while the file is still empty, before any setting is in it.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(ownerOnlyFile))
        return failed(file.errorString());
    const qint64 wrote = file.write(content);
    if (wrote != content.size())
        return failed(wrote < 0 ? file.errorString()
                                : QStringLiteral("only %1 of %2 bytes were written (%3)")
                                      .arg(wrote)
                                      .arg(content.size())
                                      .arg(errnoText(errno)));
    // fsync reaches only what has left Qt's own buffer, so the flush has to come first.
    if (!file.flush())
        return failed(file.errorString());
    if (::fsync(file.handle()) != 0)
        return failed(errnoText(errno));
    return file.commit() || failed(file.errorString());
}

QFuture<bool> UserDefaults::written()
{
    std::lock_guard lock(mutex_);
    if (unreadable_ && reportedRefusedWrite_)
        return QtFuture::makeReadyFuture(false);
    // An empty queue is not enough: writeQueued_ is already false while a write runs, and only the
    // differing counts show that it has not ended.
    if (!writeQueued_ && writtenChanges_ == changes_)
        return QtFuture::makeReadyFuture(!lastWriteFailed_);
    // Queued behind the write that takes the latest values.
    return writer_->async([this] {
        std::lock_guard lock(mutex_);
        return !lastWriteFailed_;
    });
}

// Waits without QFuture: this also runs while the program's statics are destroyed, where Qt's own
// waiting has nothing left to run on.
bool UserDefaults::flush()
{
    std::unique_lock lock(mutex_);
    if (unreadable_ && reportedRefusedWrite_)
        return false;
    // Changes made after this point are not waited for. With changes_ at 5 and a running write
    // that took 4, the wait goes on until the next write sets writtenChanges_ to 5 or more. Must
    // not be called on the suite's own worker, which would wait for itself.
    const std::uint64_t changes = changes_;
    writeFinished_.wait(lock, [&] { return writtenChanges_ >= changes; });
    return !lastWriteFailed_;
}

bool UserDefaults::contains(const QString& key) const
{
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    return values_.contains(key);
}

std::optional<QJsonValue> UserDefaults::value(const QString& key) const
{
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    const auto it = values_.constFind(key);
    if (it == values_.constEnd())
        return std::nullopt;
    // A copy, since another thread may change values_ once the lock is released. A stored null is
    // returned as a value, unlike a missing key.
    return it.value();
}

std::optional<QString> UserDefaults::string(const QString& key) const
{
    const auto stored = value(key);
    if (!stored || !stored->isString())
        return std::nullopt;
    return stored->toString();
}

std::optional<qint64> UserDefaults::integer(const QString& key) const
{
    const auto stored = value(key);
    if (!stored || !stored->isDouble())
        return std::nullopt;
    const double number = stored->toDouble();
    const auto whole = static_cast<qint64>(number);
    // A stored 2.5 is cut to 2, which differs from 2.5, so there is no result; 10.0 gives 10.
    if (static_cast<double>(whole) != number)
        return std::nullopt;
    return whole;
}

std::optional<bool> UserDefaults::boolean(const QString& key) const
{
    const auto stored = value(key);
    if (!stored || !stored->isBool())
        return std::nullopt;
    return stored->toBool();
}

std::optional<QStringList> UserDefaults::stringList(const QString& key) const
{
    const auto stored = value(key);
    if (!stored || !stored->isArray())
        return std::nullopt;
    QStringList list;
    for (const QJsonValue& item : stored->toArray()) {
        // One item of another type rejects the whole list, while an empty array gives an empty
        // list.
        if (!item.isString())
            return std::nullopt;
        list.append(item.toString());
    }
    return list;
}

std::optional<QByteArray> UserDefaults::jsonData(const QString& key) const
{
    const auto stored = value(key);
    if (!stored)
        return std::nullopt;
    if (stored->isArray())
        return QJsonDocument(stored->toArray()).toJson(QJsonDocument::Compact);
    if (stored->isObject())
        return QJsonDocument(stored->toObject()).toJson(QJsonDocument::Compact);
    // Strings, numbers, booleans and null are not given out as JSON text.
    return std::nullopt;
}

bool UserDefaults::set(const QString& key, const QJsonValue& value)
{
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    // Not compared with the old value, so storing an equal one asks for a write as well.
    values_.insert(key, value);
    return requestWriteLocked();
}

bool UserDefaults::setJsonData(const QString& key, const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || document.isNull()) {
        Log::line(QStringLiteral("[UserDefaults] refused to store %1: not JSON (%2)").arg(key, error.errorString()));
        // The value stored before stays as it was.
        return false;
    }
    return set(key, document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object()));
}

bool UserDefaults::remove(const QString& key)
{
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    // With nothing to remove there is nothing to write, so this is true even while earlier writes
    // fail.
    if (!values_.contains(key))
        return true;
    values_.remove(key);
    return requestWriteLocked();
}

} // namespace platform
