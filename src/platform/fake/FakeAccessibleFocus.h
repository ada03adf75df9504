#pragma once

#include "platform/AccessibleFocus.h"

#include <QHash>

namespace platform::fake {

// The focus roles a test says the processes reported.
class FakeAccessibleFocus final : public AccessibleFocus {
public:
    std::optional<QString> focusedRole(qint64 pid) override;

    // By process id; a process without an entry reported nothing.
    QHash<qint64, QString> rolesByPid;
};

} // namespace platform::fake
