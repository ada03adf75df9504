#pragma once

#include "smartfill/model/SmartFillRequest.h"

#include <QCoro/QCoroTask>

// Brings the URL sources of a Smart Fill request up to date before the AI reads them.
class SmartSourceHydrator {
public:
    static SmartSourceHydrator& shared();

    // The request with its `sources` and `selectedSource` refreshed and every other field copied. Never
    // throws: a source that cannot be refreshed goes on as it was.
    QCoro::Task<SmartFillRequest> hydrate(SmartFillRequest request);
};
