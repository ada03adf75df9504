// The delegate's side of the event tap: what it swallows and what it passes on.
#include "LaunchedDelegate.h"

#include "app/AppParts.h"
#include "app/menu/StatusMenuController.h"
#include "snippets/SnippetWindowController.h"
#include "snip/SnipManager.h"

#include <QTest>
#include <QWidget>

using platform::InputEvent;

namespace {

// Fills in only the type and the key; the other fields keep their defaults, so two events built
// for the same key compare equal.
InputEvent keyDown(Qt::Key key)
{
    InputEvent event;
    event.type = InputEvent::Type::keyDown;
    event.key = key;
    return event;
}

// deliver() returns the event when the delegate passes it on and nothing when it swallows it. The
// table varies the conditions one by one: it must be Escape, it must be a key press, and a snip
// must be open.
TEST_F(LaunchedDelegateTest, EscapeWhileSnippingCancelsTheSnipAndIsSwallowed)
{
    SnipManager& snips = delegate.parts().snips();

    struct Case {
        const char* name;
        InputEvent event;
        bool snipping;
        bool swallowed;
    };
    InputEvent click;
    click.type = InputEvent::Type::mouseDown;
    InputEvent escapeUp = keyDown(Qt::Key_Escape);
    escapeUp.type = InputEvent::Type::keyUp;
    const Case cases[] = {
        {"Escape while snipping", keyDown(Qt::Key_Escape), true, true},
        {"Escape without a snip", keyDown(Qt::Key_Escape), false, false},
        {"another key while snipping", keyDown(Qt::Key_Q), true, false},
        {"Escape released while snipping", escapeUp, true, false},
        {"a click while snipping", click, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.snipping)
            snips.start(SnipDestination::queue);
        ASSERT_EQ(snips.isSnipping(), c.snipping);
        EXPECT_EQ(fakes().eventTap->escapeGrabbed, c.snipping) << "Escape is grabbed only while a capture is open";
        const std::optional<InputEvent> passed = fakes().eventTap->deliver(c.event);
        EXPECT_EQ(!passed.has_value(), c.swallowed);
        if (passed)
            EXPECT_EQ(*passed, c.event) << "passed on unchanged";
        if (c.swallowed) {
            EXPECT_FALSE(snips.isSnipping());
            EXPECT_TRUE(fakes().regionCapture->latest()->terminated) << "the capture tool is asked to end";
        }
        // Ends the snip that a passed-on event left running, so the next case starts from the
        // state it names. After the swallowed Escape there is none left to cancel.
        snips.cancel();
    }
}

TEST_F(LaunchedDelegateTest, WhileTheSnippetEditorIsTheKeyWindowEscapePassesAndTheSnipGoesOn)
{
    delegate.statusMenu().showSnippetWindow(std::nullopt, std::nullopt, QString());
    QWidget* editor = delegate.statusMenu().snippetWindow()->window();
    editor->activateWindow();
    // Activation comes from the window system some time after the call, so the test waits for it.
    // An Escape delivered sooner would meet the other rule and cancel the snip.
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
    delegate.parts().snips().start(SnipDestination::queue);
    ASSERT_TRUE(delegate.parts().snips().isSnipping());

    EXPECT_EQ(fakes().eventTap->deliver(keyDown(Qt::Key_Escape)), keyDown(Qt::Key_Escape));
    EXPECT_TRUE(delegate.parts().snips().isSnipping());
    delegate.parts().snips().cancel();
    delegate.statusMenu().closeSnippetWindow();
}

} // namespace
