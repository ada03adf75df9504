/*
 * Turns a polled permission into signals sent on a change of mode. checkPermissions() stores the
 * fresh answers, logs them when they differ from the last line, then compares access with
 * isOperational_; only a disagreement calls a transition, so a steady state emits nothing. The
 * flag flips inside the check while the signal waits for a later turn of the loop, so listeners
 * run after the check has finished.
 */
#include "system/PermissionManager.h"

#include "common/DevConfig.h"
#include "platform/runtime/Log.h"
#include "platform/Permissions.h"
#include "platform/Scheduler.h"

#include <QPointer>

using platform::Log;

namespace {

constexpr std::chrono::milliseconds checkInterval{1000};

} // namespace

PermissionManager::~PermissionManager()
{
    stopMonitoring();
}

void PermissionManager::startMonitoring()
{
    // Dropping the old timer first keeps a repeated start from leaving two running.
    stopMonitoring();
    checkPermissions();
    timer_ = platform::scheduler().every(checkInterval, [this] { checkPermissions(); });
}

void PermissionManager::stopMonitoring()
{
    if (timer_)
        platform::scheduler().cancel(*timer_);
    timer_.reset();
}

void PermissionManager::markTerminating()
{
    // Clears the mode without becameDegraded(), and the early return in checkPermissions() keeps
    // it from coming back.
    isTerminating_ = true;
    isOperational_ = false;
}

void PermissionManager::checkPermissions()
{
    if (isTerminating_)
        return;
    const bool access = platform::permissions().hasDesktopAccess(false);
    const bool screen = platform::permissions().canRecordScreen();
    hasDesktopAccess_ = access;
    canCaptureScreen_ = screen;

    // Taken before the transition, so a first check with access logs operational=false and the
    // next one, finding true, logs again.
    const LoggedState current{access, screen, isOperational_};
    if (DevConfig::envFlag("VENDRIGAL_PERMISSION_DEBUG_LOGS") || lastLoggedPermissionState_ != current) {
        Log::line(QStringLiteral("[PermissionManager] ax=") + Log::boolText(access) + QStringLiteral(" screen=")
                  + Log::boolText(screen) + QStringLiteral(" operational=") + Log::boolText(isOperational_));
        lastLoggedPermissionState_ = current;
    }

    if (access && !isOperational_)
        recoverToOperational();
    else if (!access && isOperational_)
        enterDegradedMode();
}

void PermissionManager::recoverToOperational()
{
    Log::line(QStringLiteral("[PermissionManager] Transitioning to operational mode"));
    isOperational_ = true;
    // A monitor gone by then announces nothing.
    platform::scheduler().after(std::chrono::milliseconds(0), [self = QPointer(this)] {
        if (self)
            Q_EMIT self->becameOperational();
        Log::line(QStringLiteral("[PermissionManager] Operational mode restored, shortcuts reloaded"));
    });
}

void PermissionManager::enterDegradedMode()
{
    if (!isOperational_)
        return;
    isOperational_ = false;
    Log::line(QStringLiteral("[PermissionManager] Entering degraded mode — X11 input access lost"));
    platform::scheduler().after(std::chrono::milliseconds(0), [self = QPointer(this)] {
        if (self)
            Q_EMIT self->becameDegraded();
    });
}
