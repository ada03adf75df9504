#include "platform/x11/X11Clipboard.h"

#include "platform/x11/XcbReply.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>
#include <QtGui/private/qtx11extras_p.h>

namespace platform::x11 {

namespace {

// The clipboard's data while this program owns it. Qt asks it for its data to answer another client's
// request (the type list alone is answered without it), and to answer this program's own reads.
class ReadNotingData final : public QMimeData {
public:
    explicit ReadNotingData(std::function<void()> onRead)
        : onRead_(std::move(onRead))
    {
    }
    bool ownRead = false;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override
    {
        if (!ownRead)
            onRead_();
        return QMimeData::retrieveData(mimeType, type);
    }

private:
    std::function<void()> onRead_;
};

// Reads the clipboard's data; reading the program's own data is no read by the target of a paste.
void readOwnData(const std::function<void(const QMimeData&)>& read)
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!data)
        return;
    auto* own = const_cast<ReadNotingData*>(dynamic_cast<const ReadNotingData*>(data));
    if (own)
        own->ownRead = true;
    read(*data);
    if (own)
        own->ownRead = false;
}

} // namespace

X11Clipboard::X11Clipboard(xcb_connection_t* connection)
    : connection_(connection)
{
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::changed, &context_, [this](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard && !writing_)
            changedByAnotherClient();
    });
}

std::optional<QString> X11Clipboard::text()
{
    std::optional<QString> text;
    readOwnData([&text](const QMimeData& data) {
        if (data.hasText())
            text = data.text();
    });
    return text;
}

std::optional<QString> X11Clipboard::selectedText()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Selection);
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text();
}

ClipboardContents X11Clipboard::snapshot()
{
    ClipboardContents contents;
    readOwnData([&contents](const QMimeData& data) {
        for (const QString& format : data.formats()) {
            // The selection's own targets (TARGETS, MULTIPLE, TIMESTAMP, ...) carry no MIME type, and Qt
            // adds its image type to every image format it reads.
            if (!format.contains(u'/') || format == QLatin1String("application/x-qt-image"))
                continue;
            contents.formats.append({format, data.data(format)});
        }
    });
    return contents;
}

void X11Clipboard::setText(const QString& text)
{
    // Heard on the next turn of the event loop: a write the read releases would replace this data while
    // Qt is still answering with it.
    auto* data = new ReadNotingData([this] { QTimer::singleShot(0, &context_, [this] { noteRead(); }); });
    data->setText(text);
    own(data);
}

void X11Clipboard::clear()
{
    own(nullptr);
}

void X11Clipboard::restore(const ClipboardContents& contents)
{
    if (contents.isEmpty()) {
        own(nullptr);
        return;
    }
    auto* data = new QMimeData;
    for (const auto& [format, bytes] : contents.formats)
        data->setData(format, bytes);
    own(data);
}

void X11Clipboard::own(QMimeData* data)
{
    catchUpWithServerTime();
    writing_ = true;
    if (data)
        QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    else
        QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
    writing_ = false;
    ++changeCount_;
}

// Qt claims the selection with the time of the last event it handled itself. The hot keys' presses are
// consumed before Qt sees them, and the simulated copy's keys go to another client, so that time is older
// than the other client's claim, and the server ignores the write. Claiming with the server's time now
// wins over every claim made before.
void X11Clipboard::catchUpWithServerTime()
{
    if (connection_)
        QX11Info::setAppTime(QX11Info::getTimestamp());
}

void X11Clipboard::changedByAnotherClient()
{
    // Clearing a selection that another client owned makes the server report the new owner "none" a
    // moment later; that echo is not a new change (and an empty clipboard holds no new text anyway).
    if (selectionHasNoOwner())
        return;
    ++changeCount_;
}

bool X11Clipboard::selectionHasNoOwner()
{
    if (!connection_)
        return false;
    if (clipboardAtom_ == XCB_ATOM_NONE) {
        static constexpr char name[] = "CLIPBOARD";
        XcbReply<xcb_intern_atom_reply_t> atom(
            xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 1, sizeof name - 1, name), nullptr));
        if (!atom)
            return false;
        clipboardAtom_ = atom->atom;
    }
    XcbReply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        connection_, xcb_get_selection_owner(connection_, clipboardAtom_), nullptr));
    return owner && owner->owner == XCB_WINDOW_NONE;
}

} // namespace platform::x11
