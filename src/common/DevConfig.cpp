/*
 * Answers the developer switches from environment variables and, for the client mode and the
 * bearer token, also from the user defaults. The debug menu and the token need the internal debug
 * flag as well, while a request for the mock client is refused in every case. The queries keep no
 * values; the only state is a process-wide set of flags that lets each notice be logged once. The
 * launch summary runs the same queries and so can use up those notices.
 */
#include "common/DevConfig.h"

#include "common/EnumTable.h"
#include "platform/runtime/Log.h"
#include "platform/storage/UserDefaults.h"

#include <QtGlobal>
#include <atomic>

using platform::Log;
using platform::UserDefaults;

namespace {

// The bridge thread and the AI requests' tasks ask too, so each flag is taken by one caller only.
struct Notices {
    std::atomic<bool> didLogReleaseDebugMenuEnabled = false;
    std::atomic<bool> didLogReleaseDebugMenuIgnored = false;
    std::atomic<bool> didLogReleaseMockIgnored = false;
    std::atomic<bool> didLogReleaseDevBearerIgnored = false;

    void reset()
    {
        for (std::atomic<bool>* flag : {&didLogReleaseDebugMenuEnabled, &didLogReleaseDebugMenuIgnored,
                                        &didLogReleaseMockIgnored, &didLogReleaseDevBearerIgnored})
            flag->store(false);
    }
};

Notices& notices()
{
    // The language makes this first-use construction safe across threads, so callers on different
    // threads share one set of flags.
    static Notices flags;
    return flags;
}

void noticeOnce(std::atomic<bool>& flag, const char* text)
{
    // exchange() sets the flag and returns its old value in one step, so of two threads arriving
    // together only one sees false and logs.
    if (flag.exchange(true))
        return;
    Log::line(QString::fromUtf8(text));
}

std::optional<QString> environmentValue(const char* name)
{
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qEnvironmentVariable(name);
}

std::optional<QString> nonEmptyTrimmed(const std::optional<QString>& value)
{
    if (!value)
        return std::nullopt;
    // Text made only of blanks counts as absent, so a blank token in the environment lets the one
    // in the user defaults through.
    const QString trimmed = value->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

constexpr auto clientModeNames = enumTable<SmartAIClientMode>({
    {SmartAIClientMode::openai, "openai"},
    {SmartAIClientMode::mock, "mock"},
});
// With mock at 1 the check wants 1 + 1 = 2 rows; an enumerator added after mock needs a row above
// and must take its place here.
static_assert(clientModeNames.listsEachValueOnceUpTo(SmartAIClientMode::mock));

} // namespace

QString rawValue(SmartAIClientMode mode)
{
    return clientModeNames.text(mode);
}

bool DevConfig::envFlag(const char* name)
{
    const auto value = environmentValue(name);
    if (!value)
        return false;
    // The text is not trimmed: "TRUE" turns the flag on, but "1 " with a trailing space leaves it
    // off.
    const QString lowered = value->toLower();
    return lowered == "1" || lowered == "true" || lowered == "yes";
}

bool DevConfig::isDebugMenuEnabled()
{
    if (!envFlag("VENDRIGAL_ENABLE_DEBUG_MENU"))
        return false;
    if (envFlag("VENDRIGAL_INTERNAL_DEBUG")) {
        noticeOnce(notices().didLogReleaseDebugMenuEnabled, "Debug menu enabled in release by internal debug flag");
        return true;
    }
    noticeOnce(notices().didLogReleaseDebugMenuIgnored,
               "Debug menu flag ignored in release build without internal debug flag");
    return false;
}

SmartAIClientMode DevConfig::smartAIClientMode()
{
    const auto fromEnvironment = environmentValue("VENDRIGAL_SMART_AI_CLIENT");
    const auto fromDefaults = UserDefaults::standard().string("SmartAIClientMode");
    const bool asksForMock = (fromEnvironment && fromEnvironment->toLower() == "mock")
        || (fromDefaults && fromDefaults->toLower() == "mock");
    // The request only triggers the notice; neither source changes the mode returned.
    if (asksForMock)
        noticeOnce(notices().didLogReleaseMockIgnored, "MockSmartAIClient ignored in release build");
    return SmartAIClientMode::openai;
}

std::optional<QString> DevConfig::smartDevBearerToken()
{
    const auto fromEnvironment = nonEmptyTrimmed(environmentValue("VENDRIGAL_SMART_DEV_BEARER_TOKEN"));
    const auto fromDefaults = nonEmptyTrimmed(UserDefaults::standard().string("SmartDevBearerToken"));
    // The environment's token wins over the stored one. Without the flag, both serve only to
    // decide whether a notice is due.
    if (envFlag("VENDRIGAL_INTERNAL_DEBUG"))
        return fromEnvironment ? fromEnvironment : fromDefaults;
    if (fromEnvironment || fromDefaults)
        noticeOnce(notices().didLogReleaseDevBearerIgnored, "Dev bearer token ignored in release build");
    return std::nullopt;
}

void DevConfig::logLaunchSummary()
{
    // Each value is evaluated after the line before it was printed, so a notice it triggers stands
    // just above the line that caused it.
    Log::line(QStringLiteral("Vendrigal DevConfig:"));
    Log::line(QStringLiteral("- debugMenuEnabled=") + Log::boolText(isDebugMenuEnabled()));
    Log::line(QStringLiteral("- internalDebugOverrideEnabled=") + Log::boolText(envFlag("VENDRIGAL_INTERNAL_DEBUG")));
    Log::line(QStringLiteral("- smartAIClientMode=") + rawValue(smartAIClientMode()));
    Log::line(QStringLiteral("- hasDevBearerToken=") + Log::boolText(smartDevBearerToken().has_value()));
}

void DevConfig::resetNoticesForTests()
{
    notices().reset();
}
