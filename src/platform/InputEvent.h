#pragma once

#include <QPoint>
#include <Qt>
#include <QtGlobal>

namespace platform {

// One input event seen by the session event tap.
struct InputEvent {
    enum class Type { keyDown, keyUp, mouseDown, other };

    Type type = Type::other;
    // The key, and the modifiers held with it, as platform::QtKeyEvents reads them (Super is Qt's Meta).
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers;
    QPoint location;

    bool operator==(const InputEvent&) const = default;
};

} // namespace platform
