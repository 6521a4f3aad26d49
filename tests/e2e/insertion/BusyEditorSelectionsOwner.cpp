// A program on the test desktop that owns both selections with one text, as
// a text editor does, and is as busy as one with a large text on a loaded
// machine: it lists the primary selection's forms 30 ms after it is asked
// (the clipboard's at once), and makes a form for a second before it
// answers, answering nothing meanwhile. Argument: the text. Prints "offered"
// once it owns both; ends when it is killed.

#include "RawSelectionOwner.h"

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace {

using namespace RawSelectionOwner;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection))
        return 2;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t targets = intern(connection, "TARGETS");
    const xcb_atom_t utf8String = intern(connection, "UTF8_STRING");
    const xcb_atom_t listed[] {targets, utf8String};
    const std::string text = argv[1];
    // The clipboard last: a reader that sees it owned sees the primary
    // selection owned too.
    own(connection, newWindow(connection, root), {XCB_ATOM_PRIMARY, intern(connection, "CLIPBOARD")});
    // The requests for a list of forms, by when they are answered.
    std::multimap<Clock::time_point, xcb_selection_request_event_t> listsDue;
    while (!xcb_connection_has_error(connection)) {
        while (!listsDue.empty() && listsDue.begin()->first <= Clock::now()) {
            answer(connection, listsDue.begin()->second, XCB_ATOM_ATOM, 32, listed, 2);
            listsDue.erase(listsDue.begin());
        }
        xcb_flush(connection);
        const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(
            xcb_poll_for_event(connection), &std::free);
        if (!event) {
            // Until a request comes, or the next list is due.
            int wait = -1;
            if (!listsDue.empty())
                wait = std::max(0,
                    int(std::chrono::ceil<std::chrono::milliseconds>(listsDue.begin()->first - Clock::now()).count()));
            pollfd descriptor {xcb_get_file_descriptor(connection), POLLIN, 0};
            ::poll(&descriptor, 1, wait);
            continue;
        }
        if ((event->response_type & ~0x80) != XCB_SELECTION_REQUEST)
            continue;
        const auto &request = *reinterpret_cast<const xcb_selection_request_event_t *>(event.get());
        if (request.target == targets) {
            listsDue.emplace(Clock::now() + (request.selection == XCB_ATOM_PRIMARY ? 30ms : 0ms), request);
        } else if (request.target == utf8String) {
            std::this_thread::sleep_for(1s);
            answer(connection, request, utf8String, 8, text.data(), uint32_t(text.size()));
        } else {
            answer(connection, request, XCB_ATOM_NONE, 8, nullptr, 0);
        }
    }
    xcb_disconnect(connection);
    return 0;
}
