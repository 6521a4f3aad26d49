#include "platform/linux/X11SelectionConnections.h"

#include "platform/linux/X11Atoms.h"

#include "platform/linux/X11SelectionReader.h"

#include <QByteArray>
#include <QList>
#include <QThreadPool>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace X11SelectionConnections {

namespace {

// The clipboard and the primary selection are read at once.
constexpr qsizetype keptAhead = 2;

void close(const Connection &connection)
{
    xcb_disconnect(connection.connection);
}

std::optional<Connection> open()
{
    int screenNumber = 0;
    Connection opened {.connection = xcb_connect(nullptr, &screenNumber)};
    const auto fail = [&] {
        close(opened);
        return std::nullopt;
    };
    if (xcb_connection_has_error(opened.connection))
        return fail();
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(opened.connection));
    for (int index = 0; index < screenNumber && screens.rem > 0; ++index)
        xcb_screen_next(&screens);
    if (screens.rem == 0)
        return fail();
    opened.root = screens.data->root;
    const QList<QByteArray> names {
        "CLIPBOARD", "INCR", X11SelectionReader::propertyName, "TARGETS", "MULTIPLE", "ATOM_PAIR"};
    const QList<xcb_atom_t> atoms = X11Atoms::interned(opened.connection, names);
    if (atoms.contains(XCB_ATOM_NONE))
        return fail();
    opened.clipboard = atoms[0];
    opened.incremental = atoms[1];
    opened.property = atoms[2];
    opened.targets = atoms[3];
    opened.multiple = atoms[4];
    opened.atomPair = atoms[5];
    return opened;
}

// A connection opened ahead asks nothing and owns no window: what can come
// on it is the end of the stream, when the display has gone.
bool alive(const Connection &connection)
{
    while (xcb_generic_event_t *event = xcb_poll_for_event(connection.connection))
        std::free(event);
    return !xcb_connection_has_error(connection.connection);
}

// Shared with the openings under way, which may end after the process has
// begun to exit.
struct Ahead
{
    std::mutex mutex;
    // Tests start a display of their own each: a connection serves only the
    // display it was opened for.
    QByteArray display;
    QList<Connection> ready;
    qsizetype opening = 0;

    ~Ahead()
    {
        for (const Connection &connection : std::as_const(ready))
            close(connection);
    }
};

void openAhead(const std::shared_ptr<Ahead> &ahead, const QByteArray &display)
{
    std::optional<Connection> opened = open();
    const std::lock_guard lock(ahead->mutex);
    --ahead->opening;
    if (opened && ahead->display == display && ahead->ready.size() < keptAhead)
        ahead->ready.append(*opened);
    else if (opened)
        close(*opened);
}

} // namespace

std::optional<Connection> take()
{
    static const auto ahead = std::make_shared<Ahead>();
    const QByteArray display = qgetenv("DISPLAY");
    std::optional<Connection> taken;
    qsizetype wanted = 0;
    {
        const std::lock_guard lock(ahead->mutex);
        if (ahead->display != display) {
            for (const Connection &connection : std::as_const(ahead->ready))
                close(connection);
            ahead->ready.clear();
            ahead->display = display;
        }
        while (!taken && !ahead->ready.isEmpty()) {
            const Connection connection = ahead->ready.takeFirst();
            if (alive(connection))
                taken = connection;
            else
                close(connection);
        }
        wanted = std::max(qsizetype(0), keptAhead - ahead->ready.size() - ahead->opening);
        ahead->opening += wanted;
    }
    for (qsizetype count = 0; count < wanted; ++count)
        QThreadPool::globalInstance()->start([shared = ahead, display] { openAhead(shared, display); });
    return taken ? taken : open();
}

} // namespace X11SelectionConnections
