#include "snip/SnipManager.h"

SnipManager& SnipManager::shared()
{
    static SnipManager instance;
    return instance;
}
