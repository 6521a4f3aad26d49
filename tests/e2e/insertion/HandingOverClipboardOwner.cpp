// A program on the test desktop that owns the clipboard with one window,
// offering "the copy" as text, and hands it to a second window the moment it
// has listed its forms, before a reader can ask for any of them: that window
// offers "the paste", marked as a paste, as an insertion's write after the
// user's copy does. Prints "offered" once it owns the clipboard; ends when
// it is killed.

#include "RawSelectionOwner.h"

#include <xcb/xcb.h>

#include <string>
#include <vector>

namespace {

using namespace RawSelectionOwner;

struct Atoms
{
    xcb_atom_t clipboard;
    xcb_atom_t targets;
    xcb_atom_t utf8String;
    xcb_atom_t pasteMark;
};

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
    serve(connection, copy, atoms.clipboard, [&](const xcb_selection_request_event_t &request) {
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
    });
    xcb_disconnect(connection);
    return 0;
}
