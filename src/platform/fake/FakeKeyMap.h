#pragma once

#include "platform/KeyMap.h"

#include <QHash>

namespace platform::fake {

// A key map a test sets up; by default the number row of an evdev keyboard (keycodes 10 to 18).
class FakeKeyMap final : public KeyMap {
public:
    FakeKeyMap();

    std::optional<int> digit(quint32 hardwareKeyCode) override;

    QHash<quint32, int> digits;
};

} // namespace platform::fake
