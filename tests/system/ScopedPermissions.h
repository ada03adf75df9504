#pragma once

#include "system/PermissionManager.h"

namespace testsupport {

// Sets the permission flags for one test and puts the earlier ones back.
class ScopedPermissions {
public:
    ScopedPermissions(bool operational, bool terminating)
        : saved_(PermissionManager::shared())
    {
        set(operational, terminating);
    }
    ~ScopedPermissions()
    {
        PermissionManager& p = PermissionManager::shared();
        p.hasDesktopAccess = saved_.hasDesktopAccess;
        p.isOperational = saved_.isOperational;
        p.isTerminating = saved_.isTerminating;
    }
    void set(bool operational, bool terminating)
    {
        PermissionManager& p = PermissionManager::shared();
        p.hasDesktopAccess = operational;
        p.isOperational = operational;
        p.isTerminating = terminating;
    }

private:
    struct Flags {
        explicit Flags(const PermissionManager& p)
            : hasDesktopAccess(p.hasDesktopAccess)
            , isOperational(p.isOperational)
            , isTerminating(p.isTerminating)
        {
        }
        bool hasDesktopAccess, isOperational, isTerminating;
    } saved_;
};

} // namespace testsupport
