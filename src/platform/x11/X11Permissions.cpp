/*
 * Decides whether the program may read and type into other windows, and whether it may record the
 * screen. A test file holding 0 or 1 settles the first question; otherwise the shared X11 session
 * and its XTEST support do.
 */
#include "platform/x11/X11Permissions.h"

#include "platform/x11/X11Session.h"

#include <QFile>
#include <optional>
#include <xcb/xtest.h>

namespace platform::x11 {

namespace {

std::optional<bool> testOverride()
{
    const QString path = qEnvironmentVariable("VENDRIGAL_TEST_DESKTOP_ACCESS_FILE");
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Trimming lets a file written with a trailing newline, "1\n", count as "1".
    const QByteArray content = file.read(16).trimmed();
    if (content == "0")
        return false;
    if (content == "1")
        return true;
    return std::nullopt;
}

} // namespace

bool X11Permissions::hasDesktopAccess(bool)
{
    // X11 has no consent dialog, so there is nothing to prompt with.
    if (const auto forced = testOverride())
        return *forced;
    return sessionCanReadAndType();
}

bool X11Permissions::canRecordScreen()
{
    // The test file has no say here.
    return X11Session::instance() != nullptr;
}

bool X11Permissions::sessionCanReadAndType()
{
    X11Session* session = X11Session::instance();
    if (!session || session->isXWayland())
        return false;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(session->connection(), &xcb_test_id);
    return extension && extension->present;
}

} // namespace platform::x11
