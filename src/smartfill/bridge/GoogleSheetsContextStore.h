#pragma once

#include "platform/RunningApp.h"
#include "smartfill/bridge/GoogleSheetsContext.h"
#include "smartfill/model/SmartFillTargetContext.h"

#include <chrono>
#include <optional>

class PermissionManager;

// The latest sheet context pushed by the browser extension, handed out once per push for a Smart Fill
// request while it is fresh and the receiving application looks like Google Sheets. Main thread only;
// nothing is persisted.
class GoogleSheetsContextStore {
public:
    // Without desktop access the target's window title is not read.
    explicit GoogleSheetsContextStore(const PermissionManager& permissions);

    // Arrival times are read on the monotonic clock.
    std::optional<GoogleSheetsContext> latestContext;
    std::optional<std::chrono::milliseconds> latestReceivedAt;
    std::optional<std::chrono::milliseconds> consumedReceivedAt;
    static constexpr double defaultSmartFillContextMaxAge = 30.0;

    void update(const GoogleSheetsContext& context);
    std::optional<SmartFillTargetContext> takeSmartFillTargetContext(const std::optional<platform::RunningApp>& targetApp,
                                                                     std::optional<double> maxAge = std::nullopt);

private:
    void clear();
    static bool isGoogleSheetsTitle(const QString& text);
    std::optional<QString> focusedWindowTitle(const platform::RunningApp& app) const;
    bool isLikelyGoogleSheetsHost(const std::optional<platform::RunningApp>& app) const;

    const PermissionManager& permissions_;
};
