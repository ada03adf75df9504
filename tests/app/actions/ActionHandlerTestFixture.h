#pragma once

#include "app/actions/ActionHandler.h"
#include "app/actions/ActionHandlerHost.h"
#include "hud/FeedbackWindow.h"
#include "hud/HudPresenter.h"
#include "hud/HudText.h"
#include "paste/PasteManager.h"
#include "snip/SnipManager.h"
#include "stores/HistoryManager.h"
#include "system/PermissionManager.h"
#include "system/ScopedPermissions.h"
#include "sources/SmartSourceFetchCache.h"
#include "sources/SmartSourceManager.h"
#include "support/KeyTimeline.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>

using namespace std::chrono_literals;

// A panel that only records whether it is open, with the HUD: what the dispatcher acts through, as the
// composition root hands them over.
class TestHost : public PastePanelControl {
public:
    explicit TestHost(HudPresenter& hud)
        : handlerHost{*this, hud}
    {
    }
    bool isOpen() const override { return panelOpen; }
    void cancelCandidateMode() override { panelOpen = false; }
    void openPastePanel() override {}
    void pasteAll() override {}
    void pasteAllHorizontal() override {}

    ActionHandlerHost handlerHost;
    bool panelOpen = false;
};

// The dispatcher on the recording fakes with its host, desktop access granted and an
// editor in front that has the input focus; the queue and the Smart Sources start empty.
class ActionHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host = std::make_unique<TestHost>(hudPresenter);
        handler.setHost(&host->handlerHost);
        // The launch wiring of the queue's count report, as the delegate makes it.
        QObject::connect(&history, &HistoryManager::added, &hudPresenter,
                         [this](int count, QScreen* screen) { hudPresenter.showFeedback(count, std::nullopt, screen); });
        setPermissions(true, true);
        editor.pid = 4242;
        editor.window = 77;
        editor.wmClass = QStringLiteral("fixture-editor");
        fakes().windows->front = editor;
        fakes().windows->focused = editor;
        fakes().recorder->clear();
    }

    void TearDown() override
    {
        handler.setHost(nullptr);
        host.reset();
        hudPresenter.close();
        permissions.reset();
    }

    void setPermissions(bool desktopAccess, bool operational, bool terminating = false)
    {
        if (!permissions)
            permissions.emplace(permissionManager, testsupport::ScopedPermissions::Flags{desktopAccess, operational, terminating});
        else
            permissions->set({desktopAccess, operational, terminating});
    }

    platform::fake::FakePlatform& fakes() { return environment.fakes; }
    platform::fake::FakeClipboard& clipboard() { return *environment.fakes.clipboard; }

    void press(ShortcutAction action) { handler.handleShortcutAction(action); }
    void advance(std::chrono::milliseconds duration) { fakes().time->advance(duration); }
    // Moves fake time on in 10 ms steps until the condition holds; false when it never did.
    bool advanceUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 3s)
    {
        for (auto waited = 0ms; waited < limit; waited += 10ms) {
            if (condition())
                return true;
            advance(10ms);
        }
        return condition();
    }
    bool advanceUntilHud() { return advanceUntil([this] { return hud().has_value(); }); }

    // What the fakes recorded, as "<ms> <what>".
    QStringList timeline() const
    {
        QStringList lines;
        for (const auto& event : environment.fakes.recorder->events())
            lines.append(QString::number(event.at.count()) + u' ' + event.what);
        return lines;
    }
    QStringList timelineMatching(const QString& part) const { return timeline().filter(part); }

    // The HUD's message, or its count as text, while it is on screen.
    std::optional<QString> hud() const { return testsupport::hudText(hudPresenter); }
    std::optional<FeedbackStyle> hudStyle() const
    {
        FeedbackWindow* window = hudPresenter.window();
        return window && window->isVisible() ? std::optional(window->state.style()) : std::nullopt;
    }

    // The Ctrl+C (or Ctrl+X) the capture sends to the editor, starting at `at` ms.
    static QStringList ctrlKey(int at, Qt::Key key)
    {
        return testsupport::ctrlKeyLines(std::chrono::milliseconds(at), key, QStringLiteral("fixture-editor"));
    }

    testsupport::FakeEnvironment environment;
    testsupport::ScopedConfigDir config;
    testsupport::LogCapture log;
    // Desktop access and the mode, put back after the test.
    PermissionManager permissionManager;
    std::optional<testsupport::ScopedPermissions> permissions;
    HudPresenter hudPresenter{permissionManager};
    HistoryManager history;
    SmartSourceManager sourceStore;
    // No page is downloaded: a captured address keeps its placeholder.
    SmartSourceFetchCache fetchCache{[](QUrl) -> QCoro::Task<std::optional<SmartSource>> { co_return std::nullopt; }};
    // The sources a title was asked for; none gets one, so each keeps the title it was stored with.
    QList<QUuid> titleRequests;
    SmartSourceServices smartSources{sourceStore, fetchCache, [this](const QUuid& id) { titleRequests.append(id); }};
    PasteManager pasteManager{permissionManager};
    SnipManager snips{history, smartSources, permissionManager};
    ActionHandler handler{{permissionManager, pasteManager, history, snips, smartSources}};
    std::unique_ptr<TestHost> host;
    platform::RunningApp editor;
};
