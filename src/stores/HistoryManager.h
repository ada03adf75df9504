#pragma once

#include <QStringList>
#include <functional>
#include <memory>

class QScreen;

// The clipboard queue: captured texts, newest first, cut to the history limit. It is read once, when
// the store is made, and written whole under "savedSnippets" at every change. Main thread only.
class HistoryManager {
public:
    static constexpr const char* storageKey = "savedSnippets";

    // Loads the stored queue.
    HistoryManager();

    const QStringList& items() const { return items_; }

    // Reports the new queue count and the screen the capture came from, in a later turn of the main
    // queue; the callback set at that moment is the one called.
    std::function<void(int, QScreen*)> onAdded;

    // Drops trailing white space; ignores an empty text and one equal to the newest entry; otherwise puts
    // the text first, trims the queue to the limit, stores it and then reports the count.
    void add(const QString& text, QScreen* screen = nullptr);
    // An index outside the queue is ignored.
    void deleteAt(int index);
    void clear();
    // Trims the queue to the current limit and stores it, also when nothing was trimmed.
    void applyLimit();

private:
    void load();
    void save();
    void trimToLimit();

    QStringList items_;
    // Lets a report that is still scheduled notice that this queue is gone.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};
