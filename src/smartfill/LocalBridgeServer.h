#pragma once

// Stand-in until this component is built: it does nothing and logs nothing of its own.
class LocalBridgeServer {
public:
    static LocalBridgeServer& shared();
    void start() {}
    void stop() {}
};
