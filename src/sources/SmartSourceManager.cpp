#include "sources/SmartSourceManager.h"

SmartSourceManager& SmartSourceManager::shared()
{
    static SmartSourceManager instance;
    return instance;
}
