#include "smartfill/LocalBridgeServer.h"

LocalBridgeServer& LocalBridgeServer::shared()
{
    static LocalBridgeServer instance;
    return instance;
}
