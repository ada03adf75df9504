/*
 * Keeps named suites of settings, each as one JSON object in its own file and, after first use, in
 * memory. Readers and writers take the suite's mutex, load the file if that has not happened yet,
 * and work on values_. The typed readers convert what value() returns, while set() and remove()
 * rewrite the whole file through writeLocked(). A file that can neither be read nor be moved aside
 * blocks writing for as long as the suite object lives, though its values can still change in
 * memory. The suites live in a registry with a mutex of its own.
 */
#include "platform/UserDefaults.h"

#include "platform/Log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>
#include <map>
#include <memory>

namespace platform {

namespace {

// A function-local static is built on first use, so a suite can be asked for even while other
// static objects are still being initialised.
std::mutex& registryMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<QString, std::unique_ptr<UserDefaults>>& registry()
{
    static std::map<QString, std::unique_ptr<UserDefaults>> suites;
    return suites;
}

// Moves a file that is not a JSON object out of the way so that the next write cannot destroy what the
// user had; false when it could not be moved.
bool setAside(const QString& path, const QString& reason)
{
    // The stamp counts whole seconds and QFile::rename() does not overwrite, so a second bad file
    // of one suite within the same second stays where it is and the suite refuses to write.
    const QString kept = path + ".corrupt-" + QDateTime::currentDateTimeUtc().toString("yyyyMMddHHmmss");
    if (!QFile::rename(path, kept)) {
        Log::line(QStringLiteral("[UserDefaults] could not read %1 (%2) nor move it aside; it will not be replaced")
                      .arg(path, reason));
        return false;
    }
    Log::line(QStringLiteral("[UserDefaults] could not read %1 (%2); kept it as %3 and started empty")
                  .arg(path, reason, kept));
    return true;
}

constexpr QFileDevice::Permissions ownerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// A folder needs the execute bit to be entered, hence 0700 here against 0600 for the file.
constexpr QFileDevice::Permissions ownerOnlyFolder = ownerOnlyFile | QFileDevice::ExeOwner;


} // namespace

UserDefaults::UserDefaults(QString suiteName)
    : suiteName_(std::move(suiteName))
{
}

UserDefaults& UserDefaults::standard()
{
    return suite(QString::fromLatin1(StandardSuite));
}

UserDefaults& UserDefaults::splitSuite(const QString& name, const QStringList& keysFromStandard)
{
    UserDefaults& own = suite(name);
    own.moveFrom(standard(), keysFromStandard);
    return own;
}

// Copies first and deletes last: the keys leave the other suite only after this suite's file is
// written, so a failed write leaves them where they were. The mutexes of the two suites are held
// one after the other, never together, so two moves in opposite directions cannot deadlock.
void UserDefaults::moveFrom(UserDefaults& other, const QStringList& keys)
{
    QJsonObject moving;
    for (const QString& key : keys) {
        if (const auto value = other.value(key))
            moving.insert(key, *value);
    }
    // Once the keys have moved, later calls end here without loading or writing this suite.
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
        if (!writeLocked())
            return;
    }
    for (const QString& key : moving.keys())
        other.remove(key);
    Log::line(QStringLiteral("[UserDefaults] moved %1 to %2").arg(moving.keys().join(QStringLiteral(", ")), filePath()));
}

// The map owns the suites through pointers, so a returned reference stays good when other suites
// are added. The registry's mutex covers only the lookup; the file is not touched until the suite
// is first read or written.
UserDefaults& UserDefaults::suite(const QString& name)
{
    std::lock_guard lock(registryMutex());
    auto& slot = registry()[name];
    if (!slot)
        slot = std::make_unique<UserDefaults>(name);
    return *slot;
}

// Destroys the suites, so references handed out before must not be used afterwards. The next
// suite() call builds a new object that reads its file again.
void UserDefaults::resetAll()
{
    std::lock_guard lock(registryMutex());
    registry().clear();
}

QString UserDefaults::configDirectory()
{
    // Read from the environment at each call. The override is taken as it is, whereas
    // XDG_CONFIG_HOME=/tmp/c gives /tmp/c/vendrigal.
    const QByteArray overridden = qgetenv("VENDRIGAL_CONFIG_DIR");
    if (!overridden.isEmpty())
        return QString::fromLocal8Bit(overridden);
    const QByteArray xdg = qgetenv("XDG_CONFIG_HOME");
    const QString base = xdg.isEmpty() ? QDir::homePath() + "/.config" : QString::fromLocal8Bit(xdg);
    return base + "/vendrigal";
}

bool UserDefaults::makeFolder(const QString& path)
{
    if (QFileInfo(path).isDir())
        return true;
    const QString parent = QFileInfo(path).absolutePath();
    // Only the last folder is created with owner-only permissions; missing parents get the default
    // ones, and a folder that exists keeps its own. The second isDir() accepts a folder that
    // someone else created between the first check and mkdir().
    return QDir().mkpath(parent) && (QDir().mkdir(path, ownerOnlyFolder) || QFileInfo(path).isDir());
}

QString UserDefaults::filePath() const
{
    return configDirectory() + "/" + suiteName_ + ".json";
}

// The caller holds mutex_.
void UserDefaults::loadIfNeeded() const
{
    if (loaded_)
        return;
    // Set whatever the outcome, so a failed read is not repeated and unreadable_ keeps its first
    // answer.
    loaded_ = true;
    unreadable_ = !readFile();
}

// True means that the path may be written: the file was loaded, was missing, or was moved aside,
// and in the last two cases values_ stays empty. False makes writeLocked() refuse.
bool UserDefaults::readFile() const
{
    QFile file(filePath());
    if (!file.exists())
        return true;
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    // readAll() returns what it got even when reading breaks off, so the error is checked too;
    // otherwise a partial read would pass for a damaged file and be moved aside.
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        Log::line(QStringLiteral("[UserDefaults] could not open %1: %2; it will not be replaced")
                      .arg(file.fileName(), file.errorString()));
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

// The caller holds mutex_ and has called loadIfNeeded(); otherwise an empty values_ could replace
// a good file.
bool UserDefaults::writeLocked() const
{
    const QString path = filePath();
    if (unreadable_) {
        // Logged once per suite object, as each later set() would repeat it.
        if (!reportedRefusedWrite_)
            Log::line(QStringLiteral("[UserDefaults] did not write %1: it could not be read, and writing would "
                                     "replace what it holds; changes are kept until Vendrigal quits")
                          .arg(path));
        reportedRefusedWrite_ = true;
        return false;
    }
    if (!makeFolder(QFileInfo(path).absolutePath())) {
        Log::line(QStringLiteral("[UserDefaults] could not create the folder of %1").arg(path));
        return false;
    }
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a failure on the
    // way leaves the old file whole. The permissions are narrowed before any value is written.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(ownerOnlyFile)) {
        Log::line(QStringLiteral("[UserDefaults] could not write %1: %2").arg(path, file.errorString()));
        return false;
    }
    file.write(QJsonDocument(values_).toJson(QJsonDocument::Indented));
    // Also reports an error of the write() above, whose result is therefore not checked.
    if (!file.commit()) {
        Log::line(QStringLiteral("[UserDefaults] could not write %1: %2").arg(path, file.errorString()));
        return false;
    }
    return true;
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
    // A stored JSON null is a value, and so differs from a key that is absent.
    if (it == values_.constEnd())
        return std::nullopt;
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
    // JSON numbers are doubles, so only whole ones pass: 3.0 gives 3, but 2.5 becomes 2, which no
    // longer equals 2.5, and gives none.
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
        // One item of another type rejects the whole list: ["a", 1] gives none, while [] gives an
        // empty list.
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
    return std::nullopt;
}

// The new value stays in memory even when false is returned; false means only that it did not
// reach the file.
bool UserDefaults::set(const QString& key, const QJsonValue& value)
{
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    values_.insert(key, value);
    return writeLocked();
}

bool UserDefaults::setJsonData(const QString& key, const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || document.isNull()) {
        Log::line(QStringLiteral("[UserDefaults] refused to store %1: not JSON (%2)").arg(key, error.errorString()));
        return false;
    }
    return set(key, document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object()));
}

bool UserDefaults::remove(const QString& key)
{
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    // Nothing to remove counts as success and leaves the file untouched.
    if (!values_.contains(key))
        return true;
    values_.remove(key);
    return writeLocked();
}

} // namespace platform
