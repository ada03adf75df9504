/*
 * Hands out one process-wide handler, built at the first call.
 */
#include "app/ActionHandler.h"

ActionHandler& ActionHandler::shared()
{
    static ActionHandler instance;
    return instance;
}
