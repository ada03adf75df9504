#pragma once

#include "platform/Clipboard.h"

#include <xcb/xcb.h>

#include <QObject>

namespace platform::x11 {

// The CLIPBOARD selection through QClipboard. The change count rises once for each write or clear of
// this program and once for each change Qt reports from another client. The program's text is held in
// a data object that notes each read by another client.
class X11Clipboard final : public Clipboard {
public:
    // The connection is used only to tell the echo of an own clear from a real change; it may be null.
    explicit X11Clipboard(xcb_connection_t* connection);

    std::optional<QString> text() override;
    qint64 changeCount() override { return changeCount_; }
    void setText(const QString& text) override;
    void clear() override;

private:
    void catchUpWithServerTime();
    void changedByAnotherClient();
    bool selectionHasNoOwner();

    xcb_connection_t* connection_;
    QObject context_;
    qint64 changeCount_ = 0;
    bool writing_ = false;
};

} // namespace platform::x11
