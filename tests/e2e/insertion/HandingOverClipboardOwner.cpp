// A program on the test desktop that owns the clipboard with one window,
// offering "the copy" as text, and hands it to a second window the moment it
// has listed its forms, before a reader can ask for any of them: that window
// offers "the paste", marked as a paste, as an insertion's write after the
// user's copy does. Prints "offered" once it owns the clipboard; ends when
// it is killed.

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Atoms
{
    xcb_atom_t clipboard;
    xcb_atom_t targets;
    xcb_atom_t utf8String;
    xcb_atom_t pasteMark;
};

xcb_atom_t intern(xcb_connection_t *connection, const char *name)
{
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t newWindow(xcb_connection_t *connection, xcb_window_t root)
{
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
        XCB_COPY_FROM_PARENT, 0, nullptr);
    return window;
}

// Writes the answer on the requestor's property (none: refused) and tells it.
void answer(xcb_connection_t *connection, const xcb_selection_request_event_t &request, xcb_atom_t type, int format,
    const void *data, uint32_t length)
{
    xcb_atom_t property = XCB_ATOM_NONE;
    if (data) {
        property = request.property;
        xcb_change_property(
            connection, XCB_PROP_MODE_REPLACE, request.requestor, property, type, uint8_t(format), length, data);
    }
    xcb_selection_notify_event_t notify {};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = property;
    xcb_send_event(connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&notify));
}

} // namespace

int main()
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection))
        return 2;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const Atoms atoms {intern(connection, "CLIPBOARD"), intern(connection, "TARGETS"),
        intern(connection, "UTF8_STRING"), intern(connection, "x-kde-passwordManagerHint")};
    const xcb_window_t copy = newWindow(connection, root);
    const xcb_window_t paste = newWindow(connection, root);
    xcb_set_selection_owner(connection, copy, atoms.clipboard, XCB_CURRENT_TIME);
    xcb_flush(connection);
    std::puts("offered");
    std::fflush(stdout);
    while (xcb_generic_event_t *event = xcb_wait_for_event(connection)) {
        const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, &std::free);
        if ((event->response_type & ~0x80) != XCB_SELECTION_REQUEST)
            continue;
        const auto &request = *reinterpret_cast<const xcb_selection_request_event_t *>(event);
        const bool isPaste = request.owner == paste;
        const std::string text = isPaste ? "the paste" : "the copy";
        std::vector<xcb_atom_t> targets {atoms.targets, atoms.utf8String};
        if (isPaste)
            targets.push_back(atoms.pasteMark);
        if (request.target == atoms.targets) {
            answer(connection, request, XCB_ATOM_ATOM, 32, targets.data(), uint32_t(targets.size()));
            if (!isPaste)
                xcb_set_selection_owner(connection, paste, atoms.clipboard, XCB_CURRENT_TIME);
        } else if (request.target == atoms.utf8String) {
            answer(connection, request, atoms.utf8String, 8, text.data(), uint32_t(text.size()));
        } else if (isPaste && request.target == atoms.pasteMark) {
            answer(connection, request, atoms.pasteMark, 8, "secret", 6);
        } else {
            answer(connection, request, XCB_ATOM_NONE, 8, nullptr, 0);
        }
        xcb_flush(connection);
    }
    xcb_disconnect(connection);
    return 0;
}
