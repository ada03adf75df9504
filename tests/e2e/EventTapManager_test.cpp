// The event tap on a real X display: Escape reaches the tap only while it is grabbed, a swallowed
// Escape never reaches the focused window, and a passed one does.
#include "support/E2EHarness.h"

#include "system/EventTapManager.h"

#include <QKeyEvent>
#include <QWidget>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using platform::InputEvent;

namespace {

// The focused window of the test: counts the Escape presses it receives.
class KeyCounter : public QWidget {
public:
    int escapes = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape)
            ++escapes;
    }
};

void pressEscape()
{
    e2e::run("xdotool", {"key", "Escape"});
}

TEST(EventTapManagerE2ETest, GrabbedEscapeIsSwallowedOrReplayedAsTheHandlerSays)
{
    KeyCounter window;
    window.setGeometry(200, 200, 300, 200);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(e2e::waitUntil([&] { return window.isActiveWindow(); }, 5s));

    EventTapManager tap;
    int seen = 0;
    bool swallow = true;
    tap.start([&](const InputEvent& event) -> std::optional<InputEvent> {
        EXPECT_EQ(event.type, InputEvent::Type::keyDown);
        EXPECT_EQ(event.key, Qt::Key_Escape);
        ++seen;
        return swallow ? std::nullopt : std::optional(event);
    });
    ASSERT_TRUE(tap.isRunning) << "an X11 session with XTEST is trusted";

    // Not grabbed: Escape goes to the window and the tap sees nothing.
    pressEscape();
    ASSERT_TRUE(e2e::waitUntil([&] { return window.escapes == 1; }, 3s));
    EXPECT_EQ(seen, 0);

    tap.setEscapeWatched(true);
    pressEscape();
    ASSERT_TRUE(e2e::waitUntil([&] { return seen == 1; }, 3s));
    e2e::waitUntil([] { return false; }, 300ms);
    EXPECT_EQ(window.escapes, 1) << "swallowed";

    swallow = false;
    pressEscape();
    ASSERT_TRUE(e2e::waitUntil([&] { return seen == 2 && window.escapes == 2; }, 3s)) << "replayed to the focus";

    tap.stop();
    pressEscape();
    ASSERT_TRUE(e2e::waitUntil([&] { return window.escapes == 3; }, 3s));
    EXPECT_EQ(seen, 2) << "the grab went with the tap";
}

} // namespace
