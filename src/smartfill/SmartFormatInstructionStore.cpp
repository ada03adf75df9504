/*
 * Holds the instructions in memory and writes changes through to the settings: the per-label ones
 * as one JSON object under a single key, the common one as a plain string under another. The
 * constructor loads both, lookups read the memory copy, and a setter changes memory first and the
 * settings after it. Labels are normalised in the same way on storing and on lookup, so case and
 * spacing make no difference.
 */
#include "smartfill/SmartFormatInstructionStore.h"

#include "common/StoredEntries.h"
#include "platform/runtime/Log.h"
#include "platform/storage/UserDefaults.h"

#include <QJsonDocument>
#include <QJsonObject>

using platform::Log;

platform::UserDefaults& SmartFormatInstructionStore::defaults()
{
    return platform::UserDefaults::splitSuite(
        QString::fromLatin1(suiteName),
        {QString::fromLatin1(storageKey), QString::fromLatin1(commonStorageKey), QString::fromLatin1(unreadableStorageKey)});
}

SmartFormatInstructionStore::SmartFormatInstructionStore()
{
    load();
}

QString SmartFormatInstructionStore::normalizedKey(const QString& label)
{
    // simplified() splits at the white space set used throughout (category Z, tab, U+000A..U+000D,
    // U+0085) and rejoins the parts with one space.
    return label.simplified().toLower();
}

QMap<QString, QString> SmartFormatInstructionStore::instructions(const QStringList& labels) const
{
    QMap<QString, QString> found;
    for (const QString& label : labels) {
        // An unknown key gives an empty string, so a label without an instruction stays out of the
        // result. "Price" and " price " share one stored text but each get an entry of their own
        // here.
        const QString instruction = instructionsByKey_.value(normalizedKey(label));
        if (!instruction.isEmpty())
            found.insert(label, instruction);
    }
    return found;
}

void SmartFormatInstructionStore::setInstruction(const QString& instruction, const QString& label)
{
    const QString key = normalizedKey(label);
    const QString text = instruction.trimmed();
    if (!text.isEmpty()) {
        instructionsByKey_.insert(key, text);
        Log::line(QStringLiteral("SmartFormatInstructionStore saved instruction: label=") + label);
    } else {
        instructionsByKey_.remove(key);
        Log::line(QStringLiteral("SmartFormatInstructionStore removed instruction: label=") + label);
    }
    save();
}

void SmartFormatInstructionStore::setCommonInstruction(const QString& instruction)
{
    commonInstructionValue_ = instruction.trimmed();
    platform::UserDefaults& defaults = SmartFormatInstructionStore::defaults();
    if (!commonInstructionValue_.isEmpty()) {
        defaults.set(QString::fromLatin1(commonStorageKey), commonInstructionValue_);
        Log::line(QStringLiteral("SmartFormatInstructionStore saved common instruction"));
    } else {
        // An empty instruction is stored as no key at all, which load() reads back as an empty
        // string.
        defaults.remove(QString::fromLatin1(commonStorageKey));
        Log::line(QStringLiteral("SmartFormatInstructionStore removed common instruction"));
    }
}

void SmartFormatInstructionStore::setInstructions(const QMap<QString, QString>& instructionsByLabel)
{
    // Labels missing from the map keep their instructions, and an empty text removes one. When two
    // labels normalise to the same key, the later in the map's order wins. The stored object is
    // rewritten once for each entry.
    for (auto it = instructionsByLabel.cbegin(); it != instructionsByLabel.cend(); ++it)
        setInstruction(it.value(), it.key());
}

void SmartFormatInstructionStore::load()
{
    platform::UserDefaults& defaults = SmartFormatInstructionStore::defaults();
    commonInstructionValue_ = defaults.string(QString::fromLatin1(commonStorageKey)).value_or(QString());

    // Members that are not strings, or a value that is no object at all, are set aside with a log line
    // rather than overwritten by the next save; the readable members are kept.
    const StoredEntries::Load loaded = StoredEntries::load(
        defaults, QString::fromLatin1(storageKey), StoredEntries::Shape::map,
        [this](const QString& member, const QJsonValue& value) -> std::optional<QString> {
            if (!value.isString())
                return QStringLiteral("not text");
            // The member name is used as the key unchanged, since save() writes names that are
            // already normalised.
            instructionsByKey_.insert(member, value.toString());
            return std::nullopt;
        });
    if (!loaded.stored)
        return;

    QJsonObject unreadable;
    QString problem;
    for (const StoredEntries::Failure& failure : loaded.failures)
        unreadable.insert(failure.entry, failure.value);
    if (!unreadable.isEmpty())
        problem = QStringLiteral("%1 instructions are not text: %2")
                      .arg(unreadable.size())
                      .arg(unreadable.keys().join(QStringLiteral(", ")));
    // With the wrong shape there are no members to keep apart, so the stored value is set aside
    // whole under one name and the log line speaks of the shape instead.
    if (loaded.wrongShape) {
        unreadable.insert(QStringLiteral("storedValue"), loaded.storedValue);
        problem = QStringLiteral("the stored value is not a JSON object");
    }

    if (!unreadable.isEmpty()) {
        // One line tells how the load went: a failed one does not also count as loaded.
        Log::line(QStringLiteral("SmartFormatInstructionStore load failed: ") + problem);
        // This comes before save(), which rewrites the stored object from the readable entries
        // alone; in the other order, an interruption between the two would lose the unreadable
        // ones.
        StoredEntries::setAside(defaults, QString::fromLatin1(unreadableStorageKey), unreadable);
        save();
        return;
    }
    Log::line(QStringLiteral("SmartFormatInstructionStore loaded: count=") + QString::number(instructionsByKey_.size()));
}

void SmartFormatInstructionStore::save()
{
    QJsonObject object;
    for (auto it = instructionsByKey_.cbegin(); it != instructionsByKey_.cend(); ++it)
        object.insert(it.key(), it.value());
    defaults().setJsonData(QString::fromLatin1(storageKey),
                                                   QJsonDocument(object).toJson(QJsonDocument::Compact));
}
