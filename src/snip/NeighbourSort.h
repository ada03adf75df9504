#pragma once

#include <QList>
#include <utility>

// A stable insertion sort that only ever compares neighbours. The layout's comparators treat near-ties
// with a tolerance and are not transitive, which the standard sorts do not allow; applied pairwise like
// this they still give a well-defined order. Quadratic, for the few hundred items of one snip.
template <typename T, typename Before>
void neighbourStableSort(QList<T>& items, Before before)
{
    for (qsizetype i = 1; i < items.size(); ++i) {
        for (qsizetype j = i; j > 0 && before(items[j], items[j - 1]); --j)
            std::swap(items[j], items[j - 1]);
    }
}
