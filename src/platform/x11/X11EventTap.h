#pragma once

#include "platform/EventTap.h"

#include <QAbstractNativeEventFilter>
#include <QList>
#include <xcb/xcb.h>

namespace platform::x11 {

// The event tap on X11. Other applications' keys reach the program only through a grab, so the tap
// takes a passive grab of Escape on the root window, and only while a snip asks for it. The grab freezes
// the keyboard until the handler has decided: a swallowed Escape is dropped, a passed one is replayed to
// the window that has the focus.
class X11EventTap final : public EventTap, private QAbstractNativeEventFilter {
public:
    ~X11EventTap() override;

    bool install(Handler handler) override;
    void remove() override;
    void setEscapeGrabbed(bool grabbed) override;

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    QList<xcb_keycode_t> escapeKeycodes() const;
    void grabEscape();
    void ungrabEscape();

    Handler handler_;
    bool wantsEscape_ = false;
    QList<xcb_keycode_t> grabbedKeycodes_;
};

} // namespace platform::x11
