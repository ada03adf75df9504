/*
 * Creates the shared instance on the first call to shared().
 */
#include "app/PasteManager.h"

PasteManager& PasteManager::shared()
{
    static PasteManager instance;
    return instance;
}
