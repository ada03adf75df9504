#pragma once

#include "platform/Scheduler.h"

#include <optional>

// Watches the Accessibility permission every second and switches the program between operational mode
// (hot keys and event tap live) and degraded mode (all of them shut down, one message to the user).
// Its flags are plain Booleans, written and read on the main thread only.
class PermissionManager {
public:
    // The values written by the last permission log line.
    struct LoggedState {
        bool ax = false;
        bool screen = false;
        bool operational = false;

        bool operator==(const LoggedState&) const = default;
    };

    static PermissionManager& shared();

    PermissionManager() = default;
    ~PermissionManager();
    PermissionManager(const PermissionManager&) = delete;
    PermissionManager& operator=(const PermissionManager&) = delete;

    bool canUseAccessibility = false;
    bool canUseScreenRecording = false;
    bool isTerminating = false;
    bool isOperational = false;
    std::optional<platform::Scheduler::TaskId> timer;
    std::optional<LoggedState> lastLoggedPermissionState;

    // One check now, then one every second.
    void startMonitoring();
    void stopMonitoring();
    void markTerminating();

private:
    void checkPermissions();
    void recoverToOperational();
    void enterDegradedMode();
};
