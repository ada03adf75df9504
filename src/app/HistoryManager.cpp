/*
 * Creates the shared instance on the first call to shared().
 */
#include "app/HistoryManager.h"

HistoryManager& HistoryManager::shared()
{
    static HistoryManager instance;
    return instance;
}
