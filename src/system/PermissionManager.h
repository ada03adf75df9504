#pragma once

#include "platform/Scheduler.h"

#include <functional>
#include <optional>

// Watches desktop access (reading other windows, sending keys) every second and switches the program
// between operational mode (hot keys and event tap live) and degraded mode (all of them shut down, one
// message to the user).
// Its flags are plain Booleans, written and read on the main thread only. It flips its flags at once and
// announces the new mode on a later turn of the main loop; whoever owns the hot keys and the tap listens.
class PermissionManager {
public:
    // The values written by the last permission log line.
    struct LoggedState {
        bool desktopAccess = false;
        bool screen = false;
        bool operational = false;

        bool operator==(const LoggedState&) const = default;
    };

    static PermissionManager& shared();

    PermissionManager() = default;
    ~PermissionManager();
    PermissionManager(const PermissionManager&) = delete;
    PermissionManager& operator=(const PermissionManager&) = delete;

    bool hasDesktopAccess = false;
    bool canCaptureScreen = false;
    bool isTerminating = false;
    bool isOperational = false;
    std::optional<platform::Scheduler::TaskId> timer;
    std::optional<LoggedState> lastLoggedPermissionState;
    // The permission came back: hot keys and the event tap may run again.
    std::function<void()> onOperational;
    // The permission was lost: everything that acts on other applications stops.
    std::function<void()> onDegraded;

    // One check now, then one every second.
    void startMonitoring();
    void stopMonitoring();
    void markTerminating();

private:
    void checkPermissions();
    void recoverToOperational();
    void enterDegradedMode();
};
