#pragma once

#include <QObject>
#include <QStringList>

class QScreen;

// The clipboard queue: captured texts, newest first, cut to the history limit. It is read once, when
// the store is made, and written whole under "savedSnippets" at every change. Main thread only.
class HistoryManager : public QObject {
    Q_OBJECT

public:
    static constexpr const char* storageKey = "savedSnippets";

    // Loads the stored queue.
    HistoryManager();
    HistoryManager(const HistoryManager&) = delete;
    HistoryManager& operator=(const HistoryManager&) = delete;

    const QStringList& items() const { return items_; }

    // Drops trailing white space; ignores an empty text and one equal to the newest entry; otherwise puts
    // the text first, trims the queue to the limit, stores it and then announces added().
    void add(const QString& text, QScreen* screen = nullptr);
    // An index outside the queue is ignored.
    void deleteAt(int index);
    void clear();
    // Trims the queue to the current limit and stores it, also when nothing was trimmed.
    void applyLimit();

Q_SIGNALS:
    // The new queue count and the screen the capture came from (none when unknown or gone), on a later
    // turn of the main queue; not at all when the queue is gone by then.
    void added(int count, QScreen* screen);

private:
    void load();
    void save();
    void trimToLimit();

    QStringList items_;
};
