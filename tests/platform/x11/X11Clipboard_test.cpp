#include "platform/x11/X11Clipboard.h"

#include <gtest/gtest.h>

namespace {

// Runs on the offscreen platform's in-process clipboard: the counting rules, not the X selection.
TEST(X11ClipboardTest, EachOwnWriteOrClearRaisesTheChangeCountExactlyOnce)
{
    platform::x11::X11Clipboard clipboard(nullptr);
    const qint64 start = clipboard.changeCount();

    clipboard.setText(QStringLiteral("first"));
    EXPECT_EQ(clipboard.changeCount(), start + 1);
    EXPECT_EQ(clipboard.text(), QStringLiteral("first"));

    clipboard.setText(QStringLiteral("first"));
    EXPECT_EQ(clipboard.changeCount(), start + 2);

    clipboard.clear();
    EXPECT_EQ(clipboard.changeCount(), start + 3);
    EXPECT_EQ(clipboard.text(), std::nullopt);
}

} // namespace
