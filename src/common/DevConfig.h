#pragma once

#include <QString>
#include <optional>

// The AI client modes. Only the proxy client exists in this program.
enum class SmartAIClientMode { openai, mock };
QString rawValue(SmartAIClientMode mode);

// Developer switches, read afresh from the environment and the user defaults at every call. A switch
// that a shipped build refuses prints one notice per process and is otherwise ignored.
class DevConfig {
public:
    DevConfig() = delete;

    // Whether the environment variable is set to "1", "true" or "yes" in any letter case.
    static bool envFlag(const char* name);
    static bool isDebugMenuEnabled();
    static SmartAIClientMode smartAIClientMode();
    // The developer bearer token; its value is never printed.
    static std::optional<QString> smartDevBearerToken();
    static void logLaunchSummary();

    // Forgets which notices were printed (tests only).
    static void resetNoticesForTests();
};
