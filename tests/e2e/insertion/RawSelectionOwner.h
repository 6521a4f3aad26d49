#pragma once

// What the tests' own selection owners share: they speak the selection
// protocol through XCB themselves, to time and shape their answers as no
// toolkit lets a program do.

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>

namespace RawSelectionOwner {

inline xcb_atom_t intern(xcb_connection_t *connection, const char *name)
{
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

inline xcb_window_t newWindow(xcb_connection_t *connection, xcb_window_t root)
{
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
        XCB_COPY_FROM_PARENT, 0, nullptr);
    return window;
}

// Writes the answer on the requestor's property (none: refused) and tells it.
inline void answer(xcb_connection_t *connection, const xcb_selection_request_event_t &request, xcb_atom_t type,
    int format, const void *data, uint32_t length)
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

// Takes the selections, in the order given, for `owner` and prints
// "offered".
inline void own(xcb_connection_t *connection, xcb_window_t owner, std::initializer_list<xcb_atom_t> selections)
{
    for (const xcb_atom_t selection : selections)
        xcb_set_selection_owner(connection, owner, selection, XCB_CURRENT_TIME);
    xcb_flush(connection);
    std::puts("offered");
    std::fflush(stdout);
}

// Takes the selection for `owner`, prints "offered", and hands every request
// that reaches the program to `answerRequest` until the display goes.
inline void serve(xcb_connection_t *connection, xcb_window_t owner, xcb_atom_t selection,
    const std::function<void(const xcb_selection_request_event_t &)> &answerRequest)
{
    own(connection, owner, {selection});
    while (xcb_generic_event_t *event = xcb_wait_for_event(connection)) {
        const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, &std::free);
        if ((event->response_type & ~0x80) != XCB_SELECTION_REQUEST)
            continue;
        answerRequest(*reinterpret_cast<const xcb_selection_request_event_t *>(event));
        xcb_flush(connection);
    }
}

} // namespace RawSelectionOwner
