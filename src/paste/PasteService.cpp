#include "paste/PasteService.h"

#include "platform/Clipboard.h"
#include "platform/Scheduler.h"
#include "platform/Windows.h"

namespace {
constexpr std::chrono::milliseconds activationDelay{50};
constexpr std::chrono::milliseconds pasteDelay{50};
} // namespace

PasteService::PasteService(PasteManager& pasteManager)
    : pasteManager(pasteManager)
{
}

void PasteService::insert(const QString& text, const std::optional<platform::RunningApp>& targetApp)
{
    waiting_.append({text, targetApp});
    if (!inFlight_)
        startNext();
}

void PasteService::startNext()
{
    if (waiting_.isEmpty()) {
        inFlight_ = false;
        return;
    }
    inFlight_ = true;
    const Request request = waiting_.takeFirst();
    // The text of an earlier paste is not replaced before its target has read it.
    platform::clipboard().afterPendingRead([this, request] { paste(request); });
}

void PasteService::paste(const Request& request)
{
    platform::Clipboard& clipboard = platform::clipboard();
    clipboard.setText(request.text);
    // Other writes keep off the text until the target has read it (or a second has passed).
    clipboard.awaitRead(clipboard.readCount());
    platform::scheduler().after(activationDelay, [this, request] {
        if (request.targetApp)
            platform::windows().activate(*request.targetApp);
        platform::scheduler().after(pasteDelay, [this, request] {
            pasteManager.simulatePaste(request.targetApp, [this](bool) { startNext(); });
        });
    });
}
