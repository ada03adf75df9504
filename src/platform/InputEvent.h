#pragma once

#include <QPoint>
#include <QtGlobal>

namespace platform {

// One input event seen by the session event tap.
struct InputEvent {
    enum class Type { keyDown, keyUp, mouseDown, other };

    Type type = Type::other;
    // The platform-neutral virtual key code of the shortcut model (Escape = 53, ...).
    quint16 keyCode = 0;
    // The modifier bits of the shortcut model (ctrl 1<<20, alt 1<<19, super 1<<18, shift 1<<17).
    quint32 modifierFlags = 0;
    QPoint location;

    bool operator==(const InputEvent&) const = default;
};

} // namespace platform
