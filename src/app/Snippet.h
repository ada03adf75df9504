#pragma once

#include <QString>

// A saved text and the short word that finds it.
struct Snippet {
    QString trigger;
    QString text;

    bool operator==(const Snippet&) const = default;
};
