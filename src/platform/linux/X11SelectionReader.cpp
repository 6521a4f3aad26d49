#include "platform/linux/X11SelectionReader.h"

#include "platform/linux/X11SelectionConnections.h"
#include "platform/linux/X11SelectionForms.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>

#include <poll.h>
#include <sys/socket.h>
#include <xcb/xcb.h>

namespace {

using Clock = std::chrono::steady_clock;

template <typename Reply> using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply> ReplyPointer<Reply> owned(Reply *reply)
{
    return ReplyPointer<Reply>(reply, &std::free);
}

struct Target
{
    xcb_atom_t atom;
    QByteArray name;
};

// The targets to read, each with the format it comes back under.
QList<std::pair<QString, Target>> formsOf(const QList<Target> &targets, X11SelectionReader::Naming naming)
{
    QList<std::pair<QString, Target>> forms;
    if (naming == X11SelectionReader::Naming::asOffered) {
        for (const Target &target : targets) {
            if (X11SelectionForms::carriesContent(target.name))
                forms.append({QString::fromUtf8(target.name), target});
        }
        return forms;
    }
    QList<QByteArray> names;
    for (const Target &target : targets)
        names.append(target.name);
    for (const auto &[format, index] : X11SelectionForms::qtFormatsAmong(names))
        forms.append({format, targets[index]});
    return forms;
}

// One form asked for, answered on a window of its own, or with the forms
// asked for together on their window, each on a property named as its
// target.
struct Request
{
    QString format {};
    Target target {};
    xcb_window_t window = XCB_WINDOW_NONE;
    xcb_atom_t property = XCB_ATOM_NONE;
    QByteArray data {};
    // How the owner said the bytes are to be read.
    xcb_atom_t type = XCB_ATOM_NONE;
    uint8_t unitBits = 8;
    // The owner sends the form in pieces, each once we have taken the one
    // before; an empty piece ends it.
    bool inPieces = false;
    bool done = false;
    // The owner said it cannot give the form, which an empty form is not.
    bool refused = false;
};

} // namespace

// The read's connection, with the atoms it needs.
struct X11SelectionReader::Private : X11SelectionConnections::Connection
{
    xcb_atom_t selection = XCB_ATOM_NONE;
    Limits limits;
    Naming naming = Naming::qtFormats;
    Start start = Start::unanswered;
    std::atomic<bool> abandoned = false;
    Clock::time_point begun;
    QList<Request> requests;
    // The window every form was asked for on in one MULTIPLE request, until
    // the owner answers it; none when each form was asked for on its own.
    xcb_window_t awaitedTogether = XCB_WINDOW_NONE;

    ~Private()
    {
        if (connection)
            xcb_disconnect(connection);
    }

    xcb_window_t newWindow() const
    {
        const xcb_window_t window = xcb_generate_id(connection);
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
            XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        return window;
    }

    void convert(const Request &request) const
    {
        xcb_convert_selection(
            connection, request.window, selection, request.target.atom, request.property, XCB_CURRENT_TIME);
    }

    // One request for every form, as ICCCM's MULTIPLE lays it out: the
    // targets, each with the property to answer it on, in a property of the
    // requesting window.
    void convertTogether()
    {
        awaitedTogether = newWindow();
        QList<xcb_atom_t> pairs;
        for (Request &request : requests) {
            request.window = awaitedTogether;
            request.property = request.target.atom;
            pairs << request.target.atom << request.property;
        }
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, awaitedTogether, property, atomPair, 32,
            uint32_t(pairs.size()), pairs.constData());
        xcb_convert_selection(connection, awaitedTogether, selection, multiple, property, XCB_CURRENT_TIME);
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

    struct Value
    {
        xcb_atom_t type;
        uint8_t unitBits;
        QByteArray bytes;
    };

    // The property's value, deleting it, which tells an owner sending in
    // pieces to send the next; none when the server does not answer.
    std::optional<Value> takeProperty(xcb_window_t window, xcb_atom_t name) const
    {
        const auto reply = owned(xcb_get_property_reply(connection,
            xcb_get_property(connection, 1, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4), nullptr));
        if (!reply)
            return std::nullopt;
        const auto *bytes = static_cast<const char *>(xcb_get_property_value(reply.get()));
        return Value {reply->type, reply->format, QByteArray(bytes, xcb_get_property_value_length(reply.get()))};
    }

    static void refuse(Request &request)
    {
        request.refused = true;
        request.done = true;
    }

    // Takes the owner's answer on the request's property: the form, or the
    // start of its pieces. False when the server stopped answering.
    bool takeAnswer(Request &request) const
    {
        const auto value = takeProperty(request.window, request.property);
        if (!value)
            return false;
        request.inPieces = value->type == incremental;
        if (!request.inPieces) {
            request.data = value->bytes;
            request.type = value->type;
            request.unitBits = value->unitBits;
            request.done = true;
        }
        return true;
    }

    // Takes the answer to the forms asked for together: the owner names no
    // property for a form it refused. An owner that refused the request
    // itself has not said whether it has any of them: the read fails.
    bool takeAnswerTogether(const xcb_selection_notify_event_t &notify)
    {
        awaitedTogether = XCB_WINDOW_NONE;
        const auto pairs
            = notify.property != XCB_ATOM_NONE ? takeProperty(notify.requestor, notify.property) : std::nullopt;
        if (!pairs)
            return false;
        QList<xcb_atom_t> answered;
        const auto *atoms = reinterpret_cast<const xcb_atom_t *>(pairs->bytes.constData());
        for (qsizetype index = 1; index < pairs->bytes.size() / qsizetype(sizeof(xcb_atom_t)); index += 2)
            answered.append(atoms[index]);
        for (Request &request : requests) {
            if (!answered.contains(request.property))
                refuse(request);
            else if (!takeAnswer(request))
                return false;
        }
        return true;
    }

    // Takes an event for the request: the owner's answer, or a piece of a
    // form sent in pieces. False when the server stopped answering.
    bool take(const xcb_generic_event_t &event, Request &request) const
    {
        const uint8_t type = event.response_type & ~0x80;
        if (type == XCB_SELECTION_NOTIFY && !request.inPieces) {
            if (reinterpret_cast<const xcb_selection_notify_event_t &>(event).property == XCB_ATOM_NONE) {
                refuse(request);
                return true;
            }
            return takeAnswer(request);
        }
        const auto &notify = reinterpret_cast<const xcb_property_notify_event_t &>(event);
        if (type != XCB_PROPERTY_NOTIFY || !request.inPieces || notify.atom != request.property
            || notify.state != XCB_PROPERTY_NEW_VALUE)
            return true;
        const auto piece = takeProperty(request.window, request.property);
        if (!piece)
            return false;
        request.data += piece->bytes;
        if (!piece->bytes.isEmpty()) {
            request.type = piece->type;
            request.unitBits = piece->unitBits;
        }
        request.done = piece->bytes.isEmpty();
        return true;
    }

    // The time the owner has from now to send its next answer or piece.
    // An owner may make a form before it answers (a browser encodes a
    // copied picture anew for each image form, for seconds on a busy
    // machine), and asked for every form at once it may make them all
    // before it answers or writes any, showing nothing meanwhile: until it
    // has answered each form asked, it has what is left of the read's
    // total.
    Clock::duration nextWait() const
    {
        // Forms asked for together are none of them answered until the
        // owner answers for all.
        const bool unanswered = std::any_of(
            requests.cbegin(), requests.cend(), [](const Request &each) { return !each.done && !each.inPieces; });
        return unanswered ? limits.total : limits.piece;
    }

    // Collects events until `request` (or, without one, every request) is
    // done: true then, false at the deadline or when the display has gone.
    bool collect(Request *only, Clock::time_point limit)
    {
        const auto finished = [&] {
            return only
                ? only->done
                : std::all_of(requests.cbegin(), requests.cend(), [](const Request &each) { return each.done; });
        };
        Clock::time_point deadline = std::min(Clock::now() + nextWait(), limit);
        while (!finished()) {
            const auto event = nextEvent(deadline);
            if (!event)
                return false;
            const xcb_window_t window = windowOf(*event);
            const bool forAll = !only && window == awaitedTogether && window != XCB_WINDOW_NONE;
            if (forAll && (event->response_type & ~0x80) == XCB_SELECTION_NOTIFY) {
                if (!takeAnswerTogether(reinterpret_cast<const xcb_selection_notify_event_t &>(*event)))
                    return false;
            } else if (!forAll) {
                Request *request = only && only->window == window ? only : nullptr;
                for (qsizetype index = 0; !only && !request && index < requests.size(); ++index) {
                    if (requests[index].window == window && propertyOf(*event, requests[index].property))
                        request = &requests[index];
                }
                if (!request)
                    continue;
                if (!take(*event, *request))
                    return false;
            }
            // Each answer or piece starts the wait again, and so does each
            // form the owner writes while it makes the rest.
            deadline = std::min(Clock::now() + nextWait(), limit);
        }
        return true;
    }

    // Whether the event may be about `name`: a change of another property
    // of the window is not.
    static bool propertyOf(const xcb_generic_event_t &event, xcb_atom_t name)
    {
        return (event.response_type & ~0x80) != XCB_PROPERTY_NOTIFY
            || reinterpret_cast<const xcb_property_notify_event_t &>(event).atom == name;
    }

    static xcb_window_t windowOf(const xcb_generic_event_t &event)
    {
        switch (event.response_type & ~0x80) {
        case XCB_SELECTION_NOTIFY:
            return reinterpret_cast<const xcb_selection_notify_event_t &>(event).requestor;
        case XCB_PROPERTY_NOTIFY:
            return reinterpret_cast<const xcb_property_notify_event_t &>(event).window;
        default:
            return XCB_WINDOW_NONE;
        }
    }

    QList<Target> targetsOf(const QByteArray &list) const
    {
        const auto *atoms = reinterpret_cast<const xcb_atom_t *>(list.constData());
        return named(QList<xcb_atom_t>(atoms, atoms + list.size() / qsizetype(sizeof(xcb_atom_t))));
    }

    // The atoms with their names; one the server cannot name is left out.
    QList<Target> named(const QList<xcb_atom_t> &atoms) const
    {
        QList<xcb_get_atom_name_cookie_t> cookies;
        for (const xcb_atom_t atom : atoms)
            cookies.append(xcb_get_atom_name(connection, atom));
        QList<Target> targets;
        for (qsizetype index = 0; index < atoms.size(); ++index) {
            const auto reply = owned(xcb_get_atom_name_reply(connection, cookies[index], nullptr));
            if (reply)
                targets.append({atoms[index],
                    QByteArray(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()))});
        }
        return targets;
    }

    // Every form delivered, as the owner sent it, an empty one too.
    PasteboardContent asOffered()
    {
        QList<xcb_atom_t> types;
        for (const Request &request : std::as_const(requests)) {
            if (!request.refused)
                types.append(request.type);
        }
        const QList<Target> typeNames = named(types);
        PasteboardContent content;
        for (Request &request : requests) {
            const auto type = std::find_if(
                typeNames.cbegin(), typeNames.cend(), [&](const Target &each) { return each.atom == request.type; });
            if (!request.refused && type != typeNames.cend())
                content.append(
                    {request.format, std::move(request.data), QString::fromUtf8(type->name), request.unitBits});
        }
        return content;
    }

    // Takes a connection with the atoms of the read; false when the display
    // cannot be reached.
    bool connect(Pasteboard::Selection which)
    {
        const std::optional<X11SelectionConnections::Connection> taken = X11SelectionConnections::take();
        if (!taken)
            return false;
        static_cast<X11SelectionConnections::Connection &>(*this) = *taken;
        selection = which == Pasteboard::Selection::clipboard ? clipboard : xcb_atom_t(XCB_ATOM_PRIMARY);
        return true;
    }

    // The selection's owner now; none when the server does not answer.
    std::optional<xcb_window_t> owner() const
    {
        const auto reply
            = owned(xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr));
        return reply ? std::optional(reply->owner) : std::nullopt;
    }

    // Each request goes to whoever owns the selection when the server takes
    // it: a program that copies between the listing and the forms (an
    // insertion's paste after the user's copy) would answer forms of its
    // own, under another's list. The owner is asked anew until the list and
    // the forms come from one owner.
    Start ask(const Pasteboard::FormChoice &choose, quint32 ours)
    {
        const Clock::time_point answerDeadline = begun + limits.answer;
        std::optional<xcb_window_t> asked = owner();
        while (asked) {
            if (*asked == XCB_WINDOW_NONE)
                return Start::nobodyOwns;
            if (ours != 0 && *asked == ours)
                return Start::ownedByUs;
            if (!askOwner(choose, answerDeadline))
                return Start::unanswered;
            const std::optional<xcb_window_t> answered = owner();
            if (answered == asked)
                return Start::asked;
            requests.clear();
            awaitedTogether = XCB_WINDOW_NONE;
            asked = Clock::now() < answerDeadline ? answered : std::nullopt;
        }
        return Start::unanswered;
    }

    // Lists the owner's forms and asks for those chosen; false when the
    // owner did not list them in time or the display went away.
    bool askOwner(const Pasteboard::FormChoice &choose, Clock::time_point answerDeadline)
    {
        Request listing {.target = {targets, "TARGETS"}, .window = newWindow(), .property = property};
        convert(listing);
        xcb_flush(connection);
        if (!collect(&listing, answerDeadline))
            return false;
        const QList<Target> listed = targetsOf(listing.data);
        const QList<std::pair<QString, Target>> forms = formsOf(listed, naming);
        QStringList offered;
        for (const auto &form : forms)
            offered.append(form.first);
        const QStringList chosen = choose(offered);
        for (const auto &form : forms) {
            const Target &target = form.second;
            const bool askedAlready = std::any_of(requests.cbegin(), requests.cend(),
                [&](const Request &each) { return each.target.atom == target.atom; });
            if (chosen.contains(form.first) && !askedAlready)
                requests.append({.format = form.first, .target = target});
        }
        // A browser leaves a copied picture's forms unanswered when each is
        // asked for on its own at once, and answers them asked for together.
        const bool together = requests.size() > 1
            && std::any_of(listed.cbegin(), listed.cend(), [&](const Target &each) { return each.atom == multiple; });
        if (together) {
            convertTogether();
        } else {
            for (Request &each : requests) {
                each.window = newWindow();
                each.property = property;
                convert(each);
            }
        }
        // Once the server has answered this, it has passed every request on
        // to the owner.
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        return !xcb_connection_has_error(connection);
    }
};

std::unique_ptr<X11SelectionReader> X11SelectionReader::begin(Pasteboard::Selection selection, const Limits &limits,
    const Pasteboard::FormChoice &choose, quint32 ours, Naming naming)
{
    auto d = std::make_unique<Private>();
    d->limits = limits;
    d->naming = naming;
    const bool connected = d->connect(selection);
    // The limits are the owner's: the time this program takes to reach the
    // display is not part of them.
    d->begun = Clock::now();
    d->start = connected ? d->ask(choose, ours) : Start::unanswered;
    return std::unique_ptr<X11SelectionReader>(new X11SelectionReader(std::move(d)));
}

X11SelectionReader::X11SelectionReader(std::unique_ptr<Private> d)
    : d(std::move(d))
{ }

X11SelectionReader::~X11SelectionReader() = default;

X11SelectionReader::Start X11SelectionReader::start() const
{
    return d->start;
}

// Ending the connection's stream wakes a wait on it, which then finds the
// connection broken; the descriptor stays open until the read closes it.
void X11SelectionReader::abandon()
{
    d->abandoned = true;
    if (d->connection)
        ::shutdown(xcb_get_file_descriptor(d->connection), SHUT_RDWR);
}

bool X11SelectionReader::abandoned() const
{
    return d->abandoned;
}

QStringList X11SelectionReader::unfinished() const
{
    QStringList forms;
    for (const Request &request : std::as_const(d->requests)) {
        if (!request.done)
            forms.append(request.format);
    }
    return forms;
}

std::optional<PasteboardContent> X11SelectionReader::finish()
{
    if (d->start == Start::nobodyOwns)
        return PasteboardContent();
    if (d->start != Start::asked || !d->collect(nullptr, d->begun + d->limits.total))
        return std::nullopt;
    if (d->naming == Naming::asOffered)
        return d->asOffered();
    PasteboardContent content;
    for (Request &request : d->requests) {
        if (!request.data.isEmpty())
            content.append(
                {request.format, X11SelectionForms::asQtFormat(request.target.name, std::move(request.data))});
    }
    return content;
}
