/*
 * Creates the shared instance on the first call to shared().
 */
#include "app/SnippetManager.h"

SnippetManager& SnippetManager::shared()
{
    static SnippetManager instance;
    return instance;
}
