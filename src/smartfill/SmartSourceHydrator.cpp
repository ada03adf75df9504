#include "smartfill/SmartSourceHydrator.h"

SmartSourceHydrator& SmartSourceHydrator::shared()
{
    static SmartSourceHydrator instance;
    return instance;
}

// Stand-in until page fetching is built: every source goes on as stored in the request.
QCoro::Task<SmartFillRequest> SmartSourceHydrator::hydrate(SmartFillRequest request)
{
    co_return request;
}
