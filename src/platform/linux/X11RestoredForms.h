#pragma once

#include "platform/Pasteboard.h"

#include <QList>
#include <QMimeData>
#include <QPointer>

#include <array>
#include <optional>

#include <xcb/xcb.h>

// Answers the requests for content put back through Qt as another program
// offered it, each form with its bytes, type and unit size as kept. Qt alone
// would answer every plain text target ("UTF8_STRING", "STRING", "TEXT",
// "text/plain") with what it makes of one UTF-8 text, list targets of its
// own making, and type each answer by its target.
//
// What this does not answer is left to Qt, which holds the same content
// under its own formats: a request older than the offer (Qt refuses it), one
// that comes before the display has told when the offer began, a form too
// large to send at once (Qt sends it in pieces), and MULTIPLE and TIMESTAMP.
//
// Main thread only, on Qt's connection, from Qt's native event filter.
class X11RestoredForms final
{
public:
    X11RestoredForms(xcb_connection_t *connection, xcb_atom_t clipboard);

    // Before each offer Qt makes on the selection for this process; the
    // display tells when it began.
    void offering(Pasteboard::Selection selection);
    // The offer is put back as its owner offered `content` (none: it is
    // not), while Qt holds `offer`; `begun` false when the display did not
    // give it the selection.
    void offered(Pasteboard::Selection selection, QMimeData *offer, PasteboardContent content, bool begun);
    // What the offer Qt holds now was kept as; none when it is not such.
    std::optional<PasteboardContent> asOffered(Pasteboard::Selection selection) const;

    // An event of Qt's connection: true when it was a request this
    // answered, which Qt must not answer again.
    bool take(const xcb_generic_event_t &event);

private:
    struct Offer
    {
        QPointer<QMimeData> offer;
        PasteboardContent content;
        QList<xcb_atom_t> targets;
        QList<xcb_atom_t> types;
        // When the display gave this process the selection last, once it
        // has told; and how many of our offers it has still to tell of.
        std::optional<xcb_timestamp_t> since;
        int noticesDue = 0;
    };

    int indexOf(xcb_atom_t selection) const;
    void noteOwnerChange(const xcb_generic_event_t &event);
    bool answer(const xcb_selection_request_event_t &request, Offer &offer);

    xcb_connection_t *m_connection;
    xcb_atom_t m_clipboard;
    xcb_atom_t m_targets = XCB_ATOM_NONE;
    xcb_atom_t m_timestamp = XCB_ATOM_NONE;
    // The XFixes event that tells of a new owner; 0 without XFixes.
    uint8_t m_ownerNotice = 0;
    qsizetype m_largestAtOnce = 0;
    std::array<Offer, 2> m_offers;
};
