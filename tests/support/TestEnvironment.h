#pragma once

#include "platform/runtime/Log.h"
#include "platform/storage/UserDefaults.h"
#include "platform/fake/FakePlatform.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QByteArray>
#include <map>
#include <optional>
#include <string>

namespace testsupport {

// Captures every log line while it lives.
class LogCapture {
public:
    LogCapture() { platform::Log::setSink([this](const QString& line) { lines.append(line); }); }
    ~LogCapture() { platform::Log::setSink({}); }
    int count(const QString& line) const { return int(lines.count(line)); }

    QStringList lines;
};

// Points the user defaults at a fresh folder while it lives.
class ScopedConfigDir {
public:
    ScopedConfigDir()
        : previous_(qEnvironmentVariableIsSet("VENDRIGAL_CONFIG_DIR") ? std::optional(qgetenv("VENDRIGAL_CONFIG_DIR"))
                                                                       : std::nullopt)
    {
        qputenv("VENDRIGAL_CONFIG_DIR", dir.path().toLocal8Bit());
        platform::UserDefaults::resetAll();
    }
    // Restores the folder that was in force before, so nested scopes never reach the real one.
    ~ScopedConfigDir()
    {
        if (previous_)
            qputenv("VENDRIGAL_CONFIG_DIR", *previous_);
        else
            qunsetenv("VENDRIGAL_CONFIG_DIR");
        platform::UserDefaults::resetAll();
    }
    QString path() const { return dir.path(); }

    QTemporaryDir dir;

private:
    std::optional<QByteArray> previous_;
};

// Sets environment variables while it lives and restores what was there before.
class ScopedEnv {
public:
    void set(const char* name, const QByteArray& value)
    {
        remember(name);
        qputenv(name, value);
    }
    void unset(const char* name)
    {
        remember(name);
        qunsetenv(name);
    }
    ~ScopedEnv()
    {
        for (const auto& [name, value] : saved_) {
            if (value)
                qputenv(name.c_str(), *value);
            else
                qunsetenv(name.c_str());
        }
    }

private:
    void remember(const char* name)
    {
        if (saved_.count(name) == 0)
            saved_[name] = qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
    }
    std::map<std::string, std::optional<QByteArray>> saved_;
};

// A fresh set of fakes, installed for one test.
class FakeEnvironment {
public:
    FakeEnvironment() { fakes.install(); }
    platform::fake::FakePlatform fakes;
};

} // namespace testsupport
