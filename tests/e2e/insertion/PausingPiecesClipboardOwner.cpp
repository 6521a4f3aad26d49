// A program on the test desktop that owns the clipboard with a large text
// and sends it in pieces, as every program does with a form larger than the
// display takes in one request, and is slow to make the second piece, as a
// program starved of the processor on a loaded machine is. Arguments: the
// text's size in bytes, the pause before the second piece in milliseconds.
// The text is the bytes 'a' to 'z' over and over. Prints "offered" once it
// owns the clipboard; ends when it is killed.

#include "RawSelectionOwner.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <utility>

namespace {

using namespace RawSelectionOwner;

constexpr std::size_t pieceSize = 64 * 1024;

// A transfer under way: the requestor's window and property, and how much
// of the text it has been sent.
using Transfer = std::pair<xcb_window_t, xcb_atom_t>;

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    std::string text(std::stoul(argv[1]), '\0');
    for (std::size_t index = 0; index < text.size(); ++index)
        text[index] = char('a' + index % 26);
    const std::chrono::milliseconds pause(std::stoul(argv[2]));
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection))
        return 2;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t clipboard = intern(connection, "CLIPBOARD");
    const xcb_atom_t targets = intern(connection, "TARGETS");
    const xcb_atom_t utf8String = intern(connection, "UTF8_STRING");
    const xcb_atom_t incremental = intern(connection, "INCR");
    const xcb_atom_t listed[] {targets, utf8String};
    std::map<Transfer, std::size_t> sent;
    own(connection, newWindow(connection, root), {clipboard});
    while (xcb_generic_event_t *event = xcb_wait_for_event(connection)) {
        const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, &std::free);
        const uint8_t type = event->response_type & ~0x80;
        if (type == XCB_SELECTION_REQUEST) {
            const auto &request = *reinterpret_cast<const xcb_selection_request_event_t *>(event);
            if (request.target == targets) {
                answer(connection, request, XCB_ATOM_ATOM, 32, listed, 2);
            } else if (request.target == utf8String) {
                // The requestor deletes each piece to ask for the next.
                const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
                xcb_change_window_attributes(connection, request.requestor, XCB_CW_EVENT_MASK, &events);
                const auto size = uint32_t(text.size());
                answer(connection, request, incremental, 32, &size, 1);
                sent[{request.requestor, request.property}] = 0;
            } else {
                answer(connection, request, XCB_ATOM_NONE, 8, nullptr, 0);
            }
        } else if (type == XCB_PROPERTY_NOTIFY) {
            const auto &notify = *reinterpret_cast<const xcb_property_notify_event_t *>(event);
            const auto transfer = sent.find({notify.window, notify.atom});
            if (notify.state != XCB_PROPERTY_DELETE || transfer == sent.end())
                continue;
            if (transfer->second == pieceSize)
                std::this_thread::sleep_for(pause);
            const std::size_t length = std::min(pieceSize, text.size() - transfer->second);
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, notify.window, notify.atom, utf8String, 8,
                uint32_t(length), text.data() + transfer->second);
            transfer->second += length;
            // The empty piece that ends the transfer has been sent.
            if (length == 0)
                sent.erase(transfer);
        }
        xcb_flush(connection);
    }
    xcb_disconnect(connection);
    return 0;
}
