/*
 * Answers focus queries from a table keyed by process id, with nothing for an unlisted process.
 */
#include "platform/fake/FakeAccessibleFocus.h"

namespace platform::fake {

std::optional<QString> FakeAccessibleFocus::focusedRole(qint64 pid)
{
    const auto it = rolesByPid.constFind(pid);
    if (it == rolesByPid.constEnd())
        return std::nullopt;
    return it.value();
}

} // namespace platform::fake
