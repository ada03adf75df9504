// The clipboard's whole contents, saved from another client and given back by the program, as a Smart
// Fill does with the user's clipboard.
#include "X11Display.h"

#include "platform/Clipboard.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// What another client reads from the clipboard in that type (the event loop keeps serving it meanwhile).
QByteArray readAs(const QString& type)
{
    QProcess reader;
    reader.start(QStringLiteral("xclip"), {"-o", "-selection", "clipboard", "-t", type});
    // start() leaves the state at Starting, so NotRunning means xclip has ended or could not
    // start. On a time-out the caller gets whatever arrived so far.
    e2e::waitUntil([&] { return reader.state() == QProcess::NotRunning; }, 5s);
    return reader.readAllStandardOutput();
}

QByteArray tinyPng()
{
    return QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAFklEQVR4nGP4z8DAwMDAxMDAwMDAAAANHQEDasKb6QAAAABJRU5ErkJggg==");
}

TEST(X11ClipboardE2ETest, AnotherClientsImageAndFileListComeBackWhole)
{
    platform::Clipboard& clipboard = platform::clipboard();
    const struct {
        const char* name;
        QByteArray data;
        QString type;
    } cases[] = {
        {"an image", tinyPng(), QStringLiteral("image/png")},
        {"a file list", "file:///tmp/report.ods\r\n", QStringLiteral("text/uri-list")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::ClipboardContents saved;
        {
            // The owner lives only in this block. Once xclip is terminated at its end, the bytes
            // can come only from `saved`.
            e2e::ClipboardOwner other(c.data, c.type);
            const auto offered = [&] {
                // Each poll takes a new snapshot, and the one that ends the wait is the one
                // checked and restored below.
                saved = clipboard.snapshot();
                return std::any_of(saved.formats.cbegin(), saved.formats.cend(),
                                   [&](const auto& format) { return format.first == c.type; });
            };
            ASSERT_TRUE(e2e::waitUntil(offered, 3s));
        }
        const auto kept = std::find_if(saved.formats.cbegin(), saved.formats.cend(),
                                       [&](const auto& format) { return format.first == c.type; });
        ASSERT_NE(kept, saved.formats.cend());
        EXPECT_EQ(kept->second, c.data);
        // MIME types have a slash, while X11's own target names such as TARGETS or UTF8_STRING
        // have none and must not be saved as formats.
        for (const auto& [format, bytes] : saved.formats)
            EXPECT_TRUE(format.contains(u'/')) << format.toStdString();

        // Other contents go in between, so a restore() that did nothing would fail the reads
        // below.
        clipboard.setText(QStringLiteral("a pasted value"));
        clipboard.restore(saved);
        EXPECT_EQ(readAs(c.type), c.data);
        // TARGETS is the list of types an owner offers; clients choose from it before asking for
        // data.
        EXPECT_TRUE(QString::fromUtf8(readAs(QStringLiteral("TARGETS"))).contains(c.type));
    }
    // Restoring empty contents clears the clipboard instead of leaving the last case's data.
    clipboard.restore({});
    EXPECT_TRUE(clipboard.snapshot().isEmpty());
}

// Saving the program's own pasted text is no read by the paste's target.
TEST(X11ClipboardE2ETest, ASnapshotOfTheProgramsOwnTextIsNoRead)
{
    platform::Clipboard& clipboard = platform::clipboard();
    clipboard.setText(QStringLiteral("value"));
    const qint64 reads = clipboard.readCount();
    const platform::ClipboardContents saved = clipboard.snapshot();
    // The condition never holds, so this runs the event loop for the full 100 ms and a late read
    // would still be counted.
    e2e::waitUntil([] { return false; }, 100ms);
    EXPECT_EQ(clipboard.readCount(), reads);
    EXPECT_FALSE(saved.isEmpty());

    EXPECT_EQ(readAs(QStringLiteral("UTF8_STRING")), "value");
    // A real read does raise the count, which shows that the unchanged count above means
    // something.
    EXPECT_TRUE(e2e::waitUntil([&] { return clipboard.readCount() > reads; }, 2s));
}

} // namespace
