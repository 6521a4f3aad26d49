#include "platform/linux/X11SelectionReader.h"

#include <QHash>
#include <QList>
#include <QString>

#include <cstdlib>
#include <functional>
#include <memory>

#include <poll.h>
#include <xcb/xcb.h>

namespace {

using Clock = std::chrono::steady_clock;

template <typename Reply> using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply> ReplyPointer<Reply> owned(Reply *reply)
{
    return ReplyPointer<Reply>(reply, &std::free);
}

// Targets of the selection protocol itself and server resources, which
// carry no content of their own to put back.
const QList<QByteArray> targetsWithoutContent {"TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS", "DELETE",
    "INSERT_SELECTION", "INSERT_PROPERTY", "PIXMAP", "BITMAP", "DRAWABLE", "COLORMAP", "text/x-moz-url"};

// Qt reads all of these as its plain text; the earlier ones carry it best.
const QList<QByteArray> plainTextTargets {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "TEXT", "STRING"};

struct Target
{
    xcb_atom_t atom;
    QByteArray name;
};

} // namespace

struct X11SelectionReader::Private
{
    xcb_connection_t *connection = nullptr;
    xcb_window_t window = XCB_WINDOW_NONE;
    xcb_atom_t clipboard = XCB_ATOM_NONE;
    xcb_atom_t targets = XCB_ATOM_NONE;
    xcb_atom_t incremental = XCB_ATOM_NONE;
    xcb_atom_t property = XCB_ATOM_NONE;

    ~Private()
    {
        if (connection)
            xcb_disconnect(connection);
    }

    xcb_atom_t intern(const QByteArray &name) const
    {
        const auto reply = owned(
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, name.size(), name.constData()), nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // The next event, or none at the deadline or when the display has gone.
    ReplyPointer<xcb_generic_event_t> nextEvent(Clock::time_point deadline) const
    {
        for (;;) {
            if (xcb_generic_event_t *event = xcb_poll_for_event(connection))
                return owned(event);
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0 || xcb_connection_has_error(connection))
                return owned<xcb_generic_event_t>(nullptr);
            pollfd descriptor {xcb_get_file_descriptor(connection), POLLIN, 0};
            ::poll(&descriptor, 1, int(left.count()));
        }
    }

    // Events left by an earlier read that ran out of time.
    void dropStaleEvents() const
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection))
            std::free(event);
    }

    // The property's value, deleting it, which tells an owner sending in
    // pieces to send the next; none when the server does not answer.
    std::optional<std::pair<xcb_atom_t, QByteArray>> takeProperty() const
    {
        const auto reply = owned(xcb_get_property_reply(connection,
            xcb_get_property(connection, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4), nullptr));
        if (!reply)
            return std::nullopt;
        const auto *bytes = static_cast<const char *>(xcb_get_property_value(reply.get()));
        return std::make_pair(reply->type, QByteArray(bytes, xcb_get_property_value_length(reply.get())));
    }

    // The next event of the type that `wanted` accepts, or none at the
    // deadline or when the display has gone. Others are dropped.
    template <typename Event>
    ReplyPointer<xcb_generic_event_t> nextEventOf(
        uint8_t type, Clock::time_point deadline, const std::function<bool(const Event &)> &wanted) const
    {
        for (;;) {
            auto event = nextEvent(deadline);
            if (!event || ((event->response_type & ~0x80) == type && wanted(*reinterpret_cast<Event *>(event.get()))))
                return event;
        }
    }

    // One form's bytes; none when the owner did not answer in time. An owner
    // that refuses the form answers with empty bytes.
    std::optional<QByteArray> convert(xcb_atom_t selection, xcb_atom_t target, Clock::time_point deadline) const
    {
        xcb_convert_selection(connection, window, selection, target, property, XCB_CURRENT_TIME);
        xcb_flush(connection);
        const auto event = nextEventOf<xcb_selection_notify_event_t>(
            XCB_SELECTION_NOTIFY, deadline, [&](const xcb_selection_notify_event_t &notify) {
                return notify.requestor == window && notify.selection == selection && notify.target == target;
            });
        if (!event)
            return std::nullopt;
        if (reinterpret_cast<const xcb_selection_notify_event_t *>(event.get())->property == XCB_ATOM_NONE)
            return QByteArray();
        const auto value = takeProperty();
        if (!value)
            return std::nullopt;
        if (value->first != incremental)
            return value->second;
        return receiveInPieces(deadline);
    }

    // The owner puts each piece on the property once we have deleted the
    // one before; an empty piece ends the transfer.
    std::optional<QByteArray> receiveInPieces(Clock::time_point deadline) const
    {
        QByteArray data;
        for (;;) {
            const auto event = nextEventOf<xcb_property_notify_event_t>(
                XCB_PROPERTY_NOTIFY, deadline, [&](const xcb_property_notify_event_t &notify) {
                    return notify.window == window && notify.atom == property && notify.state == XCB_PROPERTY_NEW_VALUE;
                });
            if (!event)
                return std::nullopt;
            const auto piece = takeProperty();
            if (!piece)
                return std::nullopt;
            if (piece->second.isEmpty())
                return data;
            data += piece->second;
        }
    }

    QList<Target> targetsOf(const QByteArray &list) const
    {
        const auto *atoms = reinterpret_cast<const xcb_atom_t *>(list.constData());
        const qsizetype count = list.size() / qsizetype(sizeof(xcb_atom_t));
        QList<xcb_get_atom_name_cookie_t> cookies;
        for (qsizetype index = 0; index < count; ++index)
            cookies.append(xcb_get_atom_name(connection, atoms[index]));
        QList<Target> targets;
        for (qsizetype index = 0; index < count; ++index) {
            const auto reply = owned(xcb_get_atom_name_reply(connection, cookies[index], nullptr));
            if (reply)
                targets.append({atoms[index],
                    QByteArray(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()))});
        }
        return targets;
    }
};

namespace {

// The targets to read, one per form Qt would name: the plain text ones are
// one form, read from the best of them, first. Of an image offered in many
// formats only PNG (or the one format there is) is read: the owner encodes
// the image anew for each, which a large one could not do within the limit.
QList<std::pair<QString, Target>> formsOf(const QList<Target> &targets)
{
    QList<std::pair<QString, Target>> forms;
    std::optional<Target> plainText;
    std::optional<Target> image;
    for (const Target &target : targets) {
        if (targetsWithoutContent.contains(target.name))
            continue;
        if (const qsizetype rank = plainTextTargets.indexOf(target.name); rank >= 0) {
            if (!plainText || rank < plainTextTargets.indexOf(plainText->name))
                plainText = target;
        } else if (target.name.startsWith("image/")) {
            if (!image || target.name == "image/png")
                image = target;
        } else {
            forms.append({QString::fromUtf8(target.name), target});
        }
    }
    if (plainText)
        forms.prepend({QStringLiteral("text/plain"), *plainText});
    if (image)
        forms.append({QString::fromUtf8(image->name), *image});
    return forms;
}

} // namespace

std::unique_ptr<X11SelectionReader> X11SelectionReader::create()
{
    auto d = std::make_unique<Private>();
    int screenNumber = 0;
    d->connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(d->connection))
        return nullptr;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(d->connection));
    for (int index = 0; index < screenNumber && screens.rem > 0; ++index)
        xcb_screen_next(&screens);
    if (screens.rem == 0)
        return nullptr;
    d->window = xcb_generate_id(d->connection);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(d->connection, XCB_COPY_FROM_PARENT, d->window, screens.data->root, 0, 0, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    d->clipboard = d->intern("CLIPBOARD");
    d->targets = d->intern("TARGETS");
    d->incremental = d->intern("INCR");
    d->property = d->intern("VERBATIX_SELECTION");
    if (d->clipboard == XCB_ATOM_NONE || d->targets == XCB_ATOM_NONE || d->incremental == XCB_ATOM_NONE
        || d->property == XCB_ATOM_NONE)
        return nullptr;
    return std::unique_ptr<X11SelectionReader>(new X11SelectionReader(std::move(d)));
}

X11SelectionReader::X11SelectionReader(std::unique_ptr<Private> d)
    : d(std::move(d))
{ }

X11SelectionReader::~X11SelectionReader() = default;

std::optional<PasteboardContent> X11SelectionReader::read(
    Pasteboard::Selection selection, std::chrono::milliseconds limit, const Pasteboard::FormChoice &choose)
{
    const Clock::time_point deadline = Clock::now() + limit;
    const xcb_atom_t selectionAtom = selection == Pasteboard::Selection::clipboard ? d->clipboard : XCB_ATOM_PRIMARY;
    d->dropStaleEvents();
    const auto owner = owned(
        xcb_get_selection_owner_reply(d->connection, xcb_get_selection_owner(d->connection, selectionAtom), nullptr));
    if (!owner)
        return std::nullopt;
    if (owner->owner == XCB_WINDOW_NONE)
        return PasteboardContent();
    const std::optional<QByteArray> targetList = d->convert(selectionAtom, d->targets, deadline);
    if (!targetList)
        return std::nullopt;
    const QList<std::pair<QString, Target>> forms = formsOf(d->targetsOf(*targetList));
    QStringList offered;
    for (const auto &form : forms)
        offered.append(form.first);
    const QStringList chosen = choose(offered);
    PasteboardContent content;
    for (const auto &[format, target] : forms) {
        if (!chosen.contains(format))
            continue;
        std::optional<QByteArray> data = d->convert(selectionAtom, target.atom, deadline);
        if (!data)
            return std::nullopt;
        if (data->isEmpty())
            continue;
        if (target.name == "STRING")
            *data = QString::fromLatin1(*data).toUtf8();
        content.append({format, *std::move(data)});
    }
    return content;
}
