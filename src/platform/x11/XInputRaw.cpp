/*
 * Checks for XInput 2.1, selects the raw events on the root window and returns the opcode that
 * marks them.
 */
#include "platform/x11/XInputRaw.h"

#include "platform/x11/XcbReply.h"

#include <xcb/xinput.h>

namespace platform::x11 {

std::optional<uint8_t> selectRawInput(xcb_connection_t* connection, xcb_window_t root, uint16_t minorVersion,
                                      uint32_t eventMask)
{
    const xcb_query_extension_reply_t* input = xcb_get_extension_data(connection, &xcb_input_id);
    if (!input || !input->present)
        return std::nullopt;
    XcbReply<xcb_input_xi_query_version_reply_t> version(
        xcb_input_xi_query_version_reply(connection, xcb_input_xi_query_version(connection, 2, minorVersion), nullptr));
    if (!version || (version->major_version == 2 && version->minor_version < 1))
        return std::nullopt;
    // The request expects the mask words right behind the header; its length of 1 announces the
    // single word in bits.
    struct {
        xcb_input_event_mask_t head;
        uint32_t bits;
    } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, eventMask};
    xcb_input_xi_select_events(connection, root, 1, &mask.head);
    // No reply is awaited, so the selection could otherwise linger in the output buffer.
    xcb_flush(connection);
    return input->major_opcode;
}

} // namespace platform::x11
