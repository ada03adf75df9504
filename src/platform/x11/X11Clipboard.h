#pragma once

#include "platform/Clipboard.h"

#include <xcb/xcb.h>

#include <QObject>

class QMimeData;

namespace platform::x11 {

// The CLIPBOARD selection through QClipboard, and the PRIMARY selection's text. The change count rises
// once for each write or clear of this program and once for each change Qt reports from another client.
// The program's text is held in a data object that notes each read by another client.
class X11Clipboard final : public Clipboard {
public:
    // The connection is used only to tell the echo of an own clear from a real change; it may be null.
    explicit X11Clipboard(xcb_connection_t* connection);

    std::optional<QString> text() override;
    std::optional<QString> selectedText() override;
    qint64 changeCount() override { return changeCount_; }
    void setText(const QString& text) override;
    void clear() override;
    ClipboardContents snapshot() override;
    void restore(const ClipboardContents& contents) override;

private:
    // Makes the data the clipboard's content, owned by this program (null data: empty).
    void own(QMimeData* data);
    void catchUpWithServerTime();
    void changedByAnotherClient();
    bool selectionHasNoOwner();

    xcb_connection_t* connection_;
    // Interned on first use; an atom stays the same for the connection's life.
    xcb_atom_t clipboardAtom_ = XCB_ATOM_NONE;
    QObject context_;
    qint64 changeCount_ = 0;
    bool writing_ = false;
};

} // namespace platform::x11
