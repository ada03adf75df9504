#pragma once

#include <QtGlobal>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace platform::tesseract {

// The bands of every reading under way that wait for a place to be read in. The one with the most text
// goes first, among equals the one that came first: a band takes about as long as the text it holds, and
// with the longest started first no long band is left to end a snip alone while the other places stand
// idle (the bands of the copies at twice the size, the densest band of a page).
template <typename Work>
class BandQueue {
public:
    struct Entry {
        std::shared_ptr<Work> work;
        qsizetype band = 0;
        // How much text the band holds, in any unit the same for every band.
        qint64 weight = 0;
    };

    bool isEmpty() const { return entries_.empty(); }
    qsizetype size() const { return qsizetype(entries_.size()); }

    void push(Entry entry) { entries_.push_back(std::move(entry)); }

    // The band that goes next, taken out of the queue; none when the queue is empty, or, with `onlyOf`, when
    // the band that goes next is another work's.
    std::optional<Entry> take(const Work* onlyOf = nullptr)
    {
        if (entries_.empty())
            return std::nullopt;
        // max_element gives the first of equals, and the entries stand in the order they came.
        const auto next = std::max_element(entries_.begin(), entries_.end(),
                                           [](const Entry& a, const Entry& b) { return a.weight < b.weight; });
        if (onlyOf && next->work.get() != onlyOf)
            return std::nullopt;
        Entry entry = std::move(*next);
        entries_.erase(next);
        return entry;
    }

    // Takes the work's bands out of the queue.
    void remove(const Work* work)
    {
        std::erase_if(entries_, [work](const Entry& entry) { return entry.work.get() == work; });
    }

private:
    std::vector<Entry> entries_;
};

} // namespace platform::tesseract
