/*
 * Builds a complete set of fakes that share one recorder, one time source and one set of windows,
 * so that events from different facilities land in a single record with comparable times.
 * Constructing the object creates the fakes, and install() then makes them current. The fields
 * initialise one another, so their order of declaration matters.
 */
#pragma once

#include "platform/Platform.h"
#include "platform/fake/FakeAccessibleFocus.h"
#include "platform/fake/FakeClipboard.h"
#include "platform/fake/FakeHotKeys.h"
#include "platform/fake/FakeKeyMap.h"
#include "platform/fake/FakeKeyboard.h"
#include "platform/fake/FakeMouseMonitor.h"
#include "platform/fake/FakePanelFocus.h"
#include "platform/fake/FakeDesktop.h"
#include "platform/fake/FakeEventTap.h"
#include "platform/fake/FakePermissions.h"
#include "platform/fake/FakeRegionCapture.h"
#include "platform/fake/FakeScheduler.h"
#include "platform/fake/FakeScreens.h"
#include "platform/fake/FakeSecretService.h"
#include "platform/fake/FakeTextRecognizer.h"
#include "platform/fake/FakeWindows.h"
#include "platform/fake/FakeWorkspace.h"
#include "platform/fake/Recorder.h"

#include <memory>

namespace platform::fake {

// The recording doubles of every facility, installed together. Tests reach each fake through its field
// to steer it (advance time, ...) and read what happened through `recorder`.
class FakePlatform {
public:
    // Must stay ahead of the fakes that take it: members are initialised in declaration order, and
    // a later one would be read before it exists.
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    // Passed to the recording fakes as their clock, so it too has to come before them.
    std::shared_ptr<FakeScheduler> time = std::make_shared<FakeScheduler>();
    // Declared before the keyboard and the panel focus, which are both given this same object.
    std::shared_ptr<FakeWindows> windows = std::make_shared<FakeWindows>(recorder, time);
    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>(recorder, time);
    std::shared_ptr<FakeKeyboard> keyboard = std::make_shared<FakeKeyboard>(recorder, time, windows);
    std::shared_ptr<FakeHotKeys> hotKeys = std::make_shared<FakeHotKeys>(recorder, time);
    std::shared_ptr<FakePermissions> permissions = std::make_shared<FakePermissions>(recorder, time);
    std::shared_ptr<FakeEventTap> eventTap = std::make_shared<FakeEventTap>(recorder, time);
    std::shared_ptr<FakeDesktop> desktop = std::make_shared<FakeDesktop>(recorder, time);
    std::shared_ptr<FakeScreens> screens = std::make_shared<FakeScreens>();
    std::shared_ptr<FakeSecretService> secrets = std::make_shared<FakeSecretService>(recorder, time);
    std::shared_ptr<FakeWorkspace> workspace = std::make_shared<FakeWorkspace>(recorder, time);
    std::shared_ptr<FakeMouseMonitor> mouseMonitor = std::make_shared<FakeMouseMonitor>(recorder, time);
    std::shared_ptr<FakeKeyMap> keyMap = std::make_shared<FakeKeyMap>();
    // Sharing the windows with the keyboard means that once the panel takes the focus, posted keys
    // are recorded as going to "none".
    std::shared_ptr<FakePanelFocus> panelFocus = std::make_shared<FakePanelFocus>(recorder, time, windows);
    std::shared_ptr<FakeRegionCapture> regionCapture = std::make_shared<FakeRegionCapture>(recorder, time);
    std::shared_ptr<FakeTextRecognizer> textRecognizer = std::make_shared<FakeTextRecognizer>();
    std::shared_ptr<FakeAccessibleFocus> accessibleFocus = std::make_shared<FakeAccessibleFocus>();

    // Makes these fakes the current platform.
    void install();
};

} // namespace platform::fake
