#include "system/PermissionManager.h"

#include "common/DevConfig.h"
#include "platform/runtime/Log.h"
#include "platform/Permissions.h"
#include "platform/Scheduler.h"

using platform::Log;

namespace {

constexpr std::chrono::milliseconds checkInterval{1000};

} // namespace

PermissionManager& PermissionManager::shared()
{
    static PermissionManager instance;
    return instance;
}

PermissionManager::~PermissionManager()
{
    stopMonitoring();
}

void PermissionManager::startMonitoring()
{
    stopMonitoring();
    checkPermissions();
    timer = platform::scheduler().every(checkInterval, [this] { checkPermissions(); });
}

void PermissionManager::stopMonitoring()
{
    if (timer)
        platform::scheduler().cancel(*timer);
    timer.reset();
}

void PermissionManager::markTerminating()
{
    isTerminating = true;
    isOperational = false;
}

void PermissionManager::checkPermissions()
{
    if (isTerminating)
        return;
    const bool access = platform::permissions().hasDesktopAccess(false);
    const bool screen = platform::permissions().canRecordScreen();
    hasDesktopAccess = access;
    canCaptureScreen = screen;

    const LoggedState current{access, screen, isOperational};
    if (DevConfig::envFlag("VENDRIGAL_PERMISSION_DEBUG_LOGS") || lastLoggedPermissionState != current) {
        Log::line(QStringLiteral("[PermissionManager] ax=") + Log::boolText(access) + QStringLiteral(" screen=")
                  + Log::boolText(screen) + QStringLiteral(" operational=") + Log::boolText(isOperational));
        lastLoggedPermissionState = current;
    }

    if (access && !isOperational)
        recoverToOperational();
    else if (!access && isOperational)
        enterDegradedMode();
}

void PermissionManager::recoverToOperational()
{
    Log::line(QStringLiteral("[PermissionManager] Transitioning to operational mode"));
    isOperational = true;
    // The listener as it is now goes with the task, so the task never reaches back into this object.
    platform::scheduler().after(std::chrono::milliseconds(0), [announce = onOperational] {
        if (announce)
            announce();
        Log::line(QStringLiteral("[PermissionManager] Operational mode restored, shortcuts reloaded"));
    });
}

void PermissionManager::enterDegradedMode()
{
    if (!isOperational)
        return;
    isOperational = false;
    Log::line(QStringLiteral("[PermissionManager] Entering degraded mode — X11 input access lost"));
    platform::scheduler().after(std::chrono::milliseconds(0), [announce = onDegraded] {
        if (announce)
            announce();
    });
}
