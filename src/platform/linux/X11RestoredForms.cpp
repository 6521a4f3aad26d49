#include "platform/linux/X11RestoredForms.h"

#include "platform/linux/X11Atoms.h"
#include "platform/linux/X11Clients.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

template <typename Reply> using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

// The XFixes selection notice, as the extension's protocol lays it out.
struct OwnerNotice
{
    uint8_t responseType;
    uint8_t subtype;
    uint16_t sequence;
    xcb_window_t window;
    xcb_window_t owner;
    xcb_atom_t selection;
    xcb_timestamp_t timestamp;
    xcb_timestamp_t selectionTimestamp;
};
constexpr uint8_t setSelectionOwner = 0;

} // namespace

X11RestoredForms::X11RestoredForms(xcb_connection_t *connection, xcb_atom_t clipboard)
    : m_connection(connection)
    , m_clipboard(clipboard)
{
    const QList<xcb_atom_t> atoms = X11Atoms::interned(connection, {"TARGETS", "TIMESTAMP"});
    m_targets = atoms[0];
    m_timestamp = atoms[1];
    const ReplyPointer<xcb_query_extension_reply_t> xfixes(
        xcb_query_extension_reply(connection, xcb_query_extension(connection, 6, "XFIXES"), nullptr), &std::free);
    if (xfixes && xfixes->present)
        m_ownerNotice = xfixes->first_event;
    // The header of a change of property, with the larger length of big
    // requests.
    m_largestAtOnce = qsizetype(xcb_get_maximum_request_length(connection)) * 4 - 32;
}

int X11RestoredForms::indexOf(xcb_atom_t selection) const
{
    return selection == m_clipboard ? 0 : selection == XCB_ATOM_PRIMARY ? 1 : -1;
}

void X11RestoredForms::offering(Pasteboard::Selection selection)
{
    ++m_offers[selection == Pasteboard::Selection::clipboard ? 0 : 1].noticesDue;
}

void X11RestoredForms::offered(Pasteboard::Selection selection, QMimeData *offer, PasteboardContent content, bool begun)
{
    Offer &kept = m_offers[selection == Pasteboard::Selection::clipboard ? 0 : 1];
    if (!begun)
        kept.noticesDue = std::max(kept.noticesDue - 1, 0);
    kept.since.reset();
    kept.offer = begun && !content.isEmpty() ? offer : nullptr;
    kept.content = kept.offer ? std::move(content) : PasteboardContent();
    QList<QByteArray> targets;
    QList<QByteArray> types;
    for (const PasteboardItem &item : std::as_const(kept.content)) {
        targets.append(item.format.toUtf8());
        types.append(item.type.toUtf8());
    }
    kept.targets = X11Atoms::interned(m_connection, targets);
    kept.types = X11Atoms::interned(m_connection, types);
}

std::optional<PasteboardContent> X11RestoredForms::asOffered(Pasteboard::Selection selection) const
{
    const Offer &kept = m_offers[selection == Pasteboard::Selection::clipboard ? 0 : 1];
    return kept.offer ? std::optional(kept.content) : std::nullopt;
}

bool X11RestoredForms::take(const xcb_generic_event_t &event)
{
    const uint8_t type = event.response_type & ~0x80;
    if (m_ownerNotice != 0 && type == m_ownerNotice) {
        noteOwnerChange(event);
        return false;
    }
    if (type != XCB_SELECTION_REQUEST)
        return false;
    const auto &request = reinterpret_cast<const xcb_selection_request_event_t &>(event);
    const int index = indexOf(request.selection);
    return index >= 0 && answer(request, m_offers[index]);
}

// The display tells of each of our offers in turn: the last one it tells
// of began when it says.
void X11RestoredForms::noteOwnerChange(const xcb_generic_event_t &event)
{
    const auto &notice = reinterpret_cast<const OwnerNotice &>(event);
    const int index = indexOf(notice.selection);
    if (index < 0 || notice.subtype != setSelectionOwner || !X11Clients::madeHere(m_connection, notice.owner))
        return;
    Offer &kept = m_offers[index];
    kept.noticesDue = std::max(kept.noticesDue - 1, 0);
    if (kept.noticesDue == 0)
        kept.since = notice.selectionTimestamp;
}

bool X11RestoredForms::answer(const xcb_selection_request_event_t &request, Offer &kept)
{
    if (!kept.offer || !kept.since)
        return false;
    if (request.time != XCB_CURRENT_TIME && request.time < *kept.since)
        return false;
    // An old requestor names no property: the target's name is its property.
    const xcb_atom_t property = request.property != XCB_ATOM_NONE ? request.property : request.target;
    if (request.target == m_targets) {
        QList<xcb_atom_t> listed {m_targets, m_timestamp};
        listed += kept.targets;
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
            uint32_t(listed.size()), listed.constData());
    } else {
        const qsizetype index = kept.targets.indexOf(request.target);
        if (index < 0 || kept.content[index].data.size() > m_largestAtOnce)
            return false;
        const PasteboardItem &item = kept.content[index];
        const int unitBytes = std::clamp(item.unitBits / 8, 1, 4);
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, property, kept.types[index],
            uint8_t(unitBytes * 8), uint32_t(item.data.size() / unitBytes), item.data.constData());
    }
    xcb_selection_notify_event_t notify {};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = property;
    xcb_send_event(
        m_connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&notify));
    xcb_flush(m_connection);
    return true;
}
