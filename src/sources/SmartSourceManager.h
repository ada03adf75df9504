#pragma once

#include "sources/SmartSource.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

namespace platform {
class UserDefaults;
}

// The one store of Smart Sources: at most 10, newest first, kept as JSON in a settings file of their own
// (fetched pages make the list large, and another setting's change must not rewrite it) and written
// whole at every change. Main thread only.
class SmartSourceManager : public QObject {
    Q_OBJECT

public:
    // A store loaded from the user defaults.
    SmartSourceManager();
    SmartSourceManager(const SmartSourceManager&) = delete;
    SmartSourceManager& operator=(const SmartSourceManager&) = delete;

    // Read directly by the panel and the capture paths; assigning it neither saves nor reports.
    QList<SmartSource> sources;

    static constexpr int maxSources = 10;
    static constexpr const char* storageKey = "vendrigal_smart_sources";
    // Where stored entries that cannot be read are set aside, so that the next save does not lose them.
    static constexpr const char* unreadableStorageKey = "vendrigal_smart_sources_unreadable";
    static constexpr const char* suiteName = "com.vendrigal.Vendrigal.SmartSources";

    // The store's settings file; values still in the standard settings file move there on first use.
    static platform::UserDefaults& defaults();

    // Runs `then` on this thread once the file holds every change made so far: a confirmation shown
    // earlier would promise what a crash could still lose (a file of many megabytes takes a while to
    // write). When the file could not be written, announces notSaved() instead. Dropped if the store is
    // destroyed first.
    void afterSaved(std::function<void()> then);

    // Stores the source first; false (after a log line) when its text is empty or duplicates a stored
    // source's text or address.
    bool add(const SmartSource& source);
    // Merges a fetched page into the stored source; the merged source, or none when nothing was merged.
    std::optional<SmartSource> updateContent(const QUuid& id, const SmartSource& fetchedSource);
    void updateTitle(const QUuid& id, const QString& title);
    void remove(const QUuid& id);
    void clear();
    std::optional<SmartSource> source(const QUuid& id) const;
    void save();
    void debugAddSampleSource();

    // Line breaks unified, white space within lines collapsed, runs of blank lines reduced to one,
    // ends trimmed; empty when the text has nothing visible.
    static QString normalizeRawText(const QString& text);
    // A one-line fallback title: the first line of two words and 12 characters or more, else the
    // whole text, cut at 72 characters.
    static QString makeTitle(const QString& text);
    // The preview of a normalised text: line breaks as spaces, cut at 180 characters.
    static QString previewFallback(const QString& normalizedText);

Q_SIGNALS:
    // Synchronously after every change the store makes and saves.
    void changed();
    // In place of a confirmation that afterSaved() holds back because the file could not be written.
    void notSaved();

private:
    void load();

    static QString normalizeDisplayText(const QString& text, const QString& fallback, qsizetype maxLength);
    void saveAndAnnounce();
};
