#pragma once

// Stand-in until this component is built: it does nothing and logs nothing of its own.
class PermissionManager {
public:
    static PermissionManager& shared();
    bool canUseAccessibility = false;
    bool canUseScreenRecording = false;
    bool isTerminating = false;
    bool isOperational = false;

    void startMonitoring() {}
    void stopMonitoring() {}
    void markTerminating()
    {
        isTerminating = true;
        isOperational = false;
    }
};
