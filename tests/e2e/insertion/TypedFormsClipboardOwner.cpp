// A program on the test desktop that owns a selection with forms of its own
// choosing, each under its target with its own type and bytes, as a browser
// offers one copy: its plain text differently encoded under each text
// target. Arguments: clipboard|primary, then triples of a target, its type
// and the file holding its bytes. Prints "offered" once it owns the
// selection; ends when it is killed.

#include "RawSelectionOwner.h"

#include <xcb/xcb.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace RawSelectionOwner;

struct Form
{
    xcb_atom_t target;
    xcb_atom_t type;
    std::string bytes;
};

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2 || (argc - 2) % 3 != 0)
        return 2;
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection))
        return 2;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t selection
        = std::string(argv[1]) == "primary" ? xcb_atom_t(XCB_ATOM_PRIMARY) : intern(connection, "CLIPBOARD");
    const xcb_atom_t targets = intern(connection, "TARGETS");
    std::vector<Form> forms;
    std::vector<xcb_atom_t> listed {targets};
    for (int index = 2; index + 2 < argc; index += 3) {
        std::ifstream file(argv[index + 2], std::ios::binary);
        forms.push_back({intern(connection, argv[index]), intern(connection, argv[index + 1]),
            std::string(std::istreambuf_iterator<char>(file), {})});
        listed.push_back(forms.back().target);
    }
    serve(connection, newWindow(connection, root), selection, [&](const xcb_selection_request_event_t &request) {
        const Form *asked = nullptr;
        for (const Form &form : forms)
            asked = form.target == request.target ? &form : asked;
        if (request.target == targets)
            answer(connection, request, XCB_ATOM_ATOM, 32, listed.data(), uint32_t(listed.size()));
        else if (asked)
            answer(connection, request, asked->type, 8, asked->bytes.data(), uint32_t(asked->bytes.size()));
        else
            answer(connection, request, XCB_ATOM_NONE, 8, nullptr, 0);
    });
    xcb_disconnect(connection);
    return 0;
}
