#pragma once

#include "platform/Scheduler.h"

#include <QObject>
#include <optional>

namespace testsupport {
class ScopedPermissions;
}

// Watches desktop access (reading other windows, sending keys) every second and switches the program
// between operational mode (hot keys and event tap live) and degraded mode (all of them shut down, one
// message to the user).
// Its flags are plain Booleans, written and read on the main thread only. It flips its flags at once and
// announces the new mode on a later turn of the main loop; whoever owns the hot keys and the tap listens.
class PermissionManager : public QObject {
    Q_OBJECT

public:
    // The values written by the last permission log line.
    struct LoggedState {
        bool desktopAccess = false;
        bool screen = false;
        bool operational = false;

        bool operator==(const LoggedState&) const = default;
    };


    PermissionManager() = default;
    ~PermissionManager() override;
    PermissionManager(const PermissionManager&) = delete;
    PermissionManager& operator=(const PermissionManager&) = delete;

    // Other windows may be read and keys sent: the result of the last check.
    bool hasDesktopAccess() const { return hasDesktopAccess_; }
    // Recorded and logged only; it never changes the mode.
    bool canCaptureScreen() const { return canCaptureScreen_; }
    // Set once at shut-down, never cleared: checks do nothing from then on.
    bool isTerminating() const { return isTerminating_; }
    bool isOperational() const { return isOperational_; }
    bool isMonitoring() const { return timer_.has_value(); }

    // One check now, then one every second.
    void startMonitoring();
    void stopMonitoring();
    void markTerminating();

Q_SIGNALS:
    // The permission came back: hot keys and the event tap may run again.
    void becameOperational();
    // The permission was lost: everything that acts on other applications stops.
    void becameDegraded();

private:
    // Tests set the flags directly and put them back afterwards.
    friend class testsupport::ScopedPermissions;

    void checkPermissions();
    void recoverToOperational();
    void enterDegradedMode();

    bool hasDesktopAccess_ = false;
    bool canCaptureScreen_ = false;
    bool isTerminating_ = false;
    bool isOperational_ = false;
    std::optional<platform::Scheduler::TaskId> timer_;
    std::optional<LoggedState> lastLoggedPermissionState_;
};
