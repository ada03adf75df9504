#pragma once

#include <QUuid>

// Stand-in until AI titles are built: a stored source keeps the title it was given.
class SmartSourceTitleGenerator {
public:
    static SmartSourceTitleGenerator& shared();

    // Asks for a title of the stored source with the id; returns at once.
    void generateAndApplyTitle(const QUuid& id);
};
