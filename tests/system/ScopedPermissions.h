#pragma once

#include "system/PermissionManager.h"

namespace testsupport {

// Sets the flags of a permission monitor for one test and puts the earlier ones back; the monitor's next
// check then logs its line as the first check does.
class ScopedPermissions {
public:
    struct Flags {
        bool hasDesktopAccess = false;
        bool isOperational = false;
        bool isTerminating = false;
    };

    // Desktop access goes with the operational mode.
    ScopedPermissions(PermissionManager& permissions, bool operational, bool terminating)
        : ScopedPermissions(permissions, Flags{operational, operational, terminating})
    {
    }
    ScopedPermissions(PermissionManager& permissions, Flags flags)
        : permissions_(permissions)
        , saved_(flagsOf(permissions))
    {
        set(flags);
    }
    ~ScopedPermissions()
    {
        set(saved_);
        permissions_.lastLoggedPermissionState_.reset();
    }
    ScopedPermissions(const ScopedPermissions&) = delete;
    ScopedPermissions& operator=(const ScopedPermissions&) = delete;

    void set(bool operational, bool terminating) { set(Flags{operational, operational, terminating}); }
    void set(const Flags& flags)
    {
        permissions_.hasDesktopAccess_ = flags.hasDesktopAccess;
        permissions_.isOperational_ = flags.isOperational;
        permissions_.isTerminating_ = flags.isTerminating;
    }
private:
    static Flags flagsOf(const PermissionManager& permissions)
    {
        return Flags{permissions.hasDesktopAccess(), permissions.isOperational(), permissions.isTerminating()};
    }

    PermissionManager& permissions_;
    Flags saved_;
};

} // namespace testsupport
