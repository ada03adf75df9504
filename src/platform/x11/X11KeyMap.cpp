/*
 * Answers keycode, digit and modifier lookups from three caches: the symbol table, the keycode
 * lists and the modifier masks, filled by the first lookup that needs them. A native event filter
 * watches Qt's X events for mapping changes and drops all three together, so no lookup mixes an
 * old table with a new one. The next lookup then reads the server again, while a zero timer emits
 * the change signal once control is back in the event loop.
 */
#include "platform/x11/X11KeyMap.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdlib>

namespace platform::x11 {

namespace {
constexpr xcb_keysym_t altL = 0xffe9, altR = 0xffea, metaL = 0xffe7, metaR = 0xffe8;
constexpr xcb_keysym_t superL = 0xffeb, superR = 0xffec, numLock = 0xff7f;
// The XKB events that replace the core MappingNotify for clients, such as Qt, that use XKB.
constexpr uint8_t xkbNewKeyboardNotify = 0, xkbMapNotify = 1;
} // namespace

X11KeyMap::X11KeyMap(xcb_connection_t* connection)
    : connection_(connection)
{
    if (!connection_)
        return;
    static constexpr char xkb[] = "XKEYBOARD";
    xcb_query_extension_reply_t* extension = xcb_query_extension_reply(
        connection_, xcb_query_extension(connection_, sizeof xkb - 1, xkb), nullptr);
    // Without XKB this stays 0, which isMappingNotice() takes to mean that no XKB events exist.
    if (extension && extension->present)
        xkbFirstEvent_ = extension->first_event;
    std::free(extension);
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installNativeEventFilter(this);
}

X11KeyMap::~X11KeyMap()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    if (symbols_)
        xcb_key_symbols_free(symbols_);
}

xcb_key_symbols_t* X11KeyMap::symbols()
{
    if (!symbols_ && connection_)
        symbols_ = xcb_key_symbols_alloc(connection_);
    return symbols_;
}

QList<xcb_keycode_t> X11KeyMap::keycodes(xcb_keysym_t keysym)
{
    // An empty list is cached as well, so a keysym that no key carries is not searched for again
    // until the next invalidation.
    if (const auto it = keycodes_.constFind(keysym); it != keycodes_.constEnd())
        return it.value();
    QList<xcb_keycode_t> found;
    if (xcb_key_symbols_t* table = symbols()) {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(table, keysym);
        // The array ends with XCB_NO_SYMBOL and is null when nothing matches; the caller owns it.
        for (xcb_keycode_t* code = codes; code && *code != XCB_NO_SYMBOL; ++code)
            found.append(*code);
        std::free(codes);
    }
    keycodes_.insert(keysym, found);
    return found;
}

std::optional<int> X11KeyMap::digit(quint32 hardwareKeyCode)
{
    xcb_key_symbols_t* table = symbols();
    // The bound comes before the narrowing cast: 266 would otherwise wrap to keycode 10 and answer
    // for another key.
    if (!table || hardwareKeyCode > 255)
        return std::nullopt;
    // The first group's plain and shifted levels.
    for (int column = 0; column < 2; ++column) {
        // The shifted column serves layouts such as French AZERTY, where a key gives '&' plain and
        // '1' shifted. A key for '0' yields no digit.
        const xcb_keysym_t keysym = xcb_key_symbols_get_keysym(table, xcb_keycode_t(hardwareKeyCode), column);
        if (keysym >= '1' && keysym <= '9')
            return int(keysym - '0');
    }
    return std::nullopt;
}

X11KeyMap::ModifierMasks X11KeyMap::modifierMasks()
{
    if (!masks_)
        masks_ = readModifierMasks();
    return *masks_;
}

X11KeyMap::ModifierMasks X11KeyMap::readModifierMasks()
{
    // A modifier not found below keeps its default: Mod1 for Alt, Mod4 for Super, Mod2 for Num
    // Lock.
    ModifierMasks masks;
    if (!connection_)
        return masks;
    xcb_get_modifier_mapping_reply_t* mapping =
        xcb_get_modifier_mapping_reply(connection_, xcb_get_modifier_mapping(connection_), nullptr);
    xcb_key_symbols_t* table = symbols();
    if (mapping && table) {
        const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(mapping);
        const int perModifier = mapping->keycodes_per_modifier;
        // Modifiers 3 to 7 are Mod1 to Mod5, whose meaning the keyboard mapping decides.
        for (int modifier = 3; modifier < 8; ++modifier) {
            for (int i = 0; i < perModifier; ++i) {
                // The reply is one flat array with a row per modifier: at 4 keycodes each, Mod4
                // (modifier 6) starts at index 24. Unused slots hold 0.
                const xcb_keycode_t keycode = keycodes[modifier * perModifier + i];
                if (keycode == 0)
                    continue;
                const xcb_keysym_t keysym = xcb_key_symbols_get_keysym(table, keycode, 0);
                // Modifier 3 gives 1 << 3 = 8, which is XCB_MOD_MASK_1. If a keysym sits on
                // several modifiers, the last one wins.
                const uint16_t mask = uint16_t(1u << modifier);
                if (keysym == altL || keysym == altR || keysym == metaL || keysym == metaR)
                    masks.alt = mask;
                else if (keysym == superL || keysym == superR)
                    masks.super = mask;
                else if (keysym == numLock)
                    masks.numLock = mask;
            }
        }
    }
    std::free(mapping);
    return masks;
}

void X11KeyMap::invalidate()
{
    if (symbols_)
        xcb_key_symbols_free(symbols_);
    symbols_ = nullptr;
    keycodes_.clear();
    masks_.reset();
}

bool X11KeyMap::isMappingNotice(const xcb_generic_event_t* event) const
{
    // The top bit only marks events sent by another client, so it is masked off before comparing.
    const uint8_t type = event->response_type & 0x7f;
    if (type == XCB_MAPPING_NOTIFY)
        return reinterpret_cast<const xcb_mapping_notify_event_t*>(event)->request != XCB_MAPPING_POINTER;
    if (xkbFirstEvent_ == 0 || type != xkbFirstEvent_)
        return false;
    // Every XKB event carries its own kind in the second byte.
    const uint8_t xkbType = reinterpret_cast<const uint8_t*>(event)[1];
    return xkbType == xkbNewKeyboardNotify || xkbType == xkbMapNotify;
}

bool X11KeyMap::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || !isMappingNotice(static_cast<const xcb_generic_event_t*>(message)))
        return false;
    // This runs for every notice, even when a signal is already pending, so a lookup made between
    // two notices cannot leave old data behind.
    invalidate();
    // A layout switch arrives as several notices: listeners hear of it once, after the last.
    if (!changeAnnounced_) {
        changeAnnounced_ = true;
        // With this object as context, the timer dies with it. The flag is cleared before
        // emitting, so a notice that arrives while listeners run schedules another signal.
        QTimer::singleShot(0, this, [this] {
            changeAnnounced_ = false;
            Q_EMIT changed();
        });
    }
    return false; // Qt reads the new mapping too
}

} // namespace platform::x11
