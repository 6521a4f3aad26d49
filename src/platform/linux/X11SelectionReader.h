#pragma once

#include "platform/Pasteboard.h"

#include <chrono>
#include <memory>
#include <optional>

// One read of what another program offers on a selection. Each read has a
// connection of its own (opened ahead of it) and a window of its own for
// every request, so that
// nothing of an earlier read (a late answer, a piece of a transfer that ran
// out of time) can reach it. Each form comes back under the name Qt gives
// it, or as its owner offered it.
//
// A read has two steps. begin() asks who owns the selection and which forms
// it offers, within the answer limit: an owner that does not answer (a
// stopped process) costs that limit, never more. It then asks for every
// form chosen at once (in one MULTIPLE request where the owner lists it, as
// a browser answers a picture's many forms) and returns; from then on
// another program (this one) may take the selection, since an owner answers
// what it was asked before it lost it. finish() collects the answers while
// the owner keeps sending: the piece limit starts again with each answer or
// piece, up to the total limit, so that a slow owner (a large image encoded
// on request) is waited for and one that stopped sending costs the piece
// limit, not the total. An owner may make a form before it answers, and one
// asked for every form in one request may make them all: it has up to the
// total limit for its answer.
//
// Used from one thread at a time; begin() and finish() may run on different
// threads.
class X11SelectionReader final
{
public:
    struct Limits
    {
        std::chrono::milliseconds answer {200};
        // An owner that has begun to send is working, and may send nothing
        // for seconds while it makes the next piece, starved of the
        // processor on a loaded machine or making another selection's forms
        // meanwhile (gedit has gone over 3 s): one that sends nothing for
        // this long has stopped.
        std::chrono::milliseconds piece {20000};
        std::chrono::milliseconds total {15000};
    };

    enum class Start {
        // The owner has been asked for every form chosen.
        asked,
        nobodyOwns,
        // `ours` owns it: its content is read without asking the display.
        ownedByUs,
        // The owner did not list its forms within the answer limit, or the
        // display could not be reached.
        unanswered,
    };

    enum class Naming {
        // As Qt names the formats it offers: plain text once, as UTF-8
        // "text/plain", whichever of its targets carries it best.
        qtFormats,
        // Every target that carries content under its own name, with its
        // bytes, type and unit size as the owner sent them, to be offered
        // again as it was.
        asOffered,
    };

    // `ours`: the window that owns the selection for this process, or 0.
    static std::unique_ptr<X11SelectionReader> begin(Pasteboard::Selection selection, const Limits &limits,
        const Pasteboard::FormChoice &choose, quint32 ours = 0, Naming naming = Naming::qtFormats);
    ~X11SelectionReader();

    Start start() const;
    // Everything chosen that the owner delivered; empty when nobody owns the
    // selection. None when the owner stopped sending, the display went away,
    // or the read did not start with the owner asked.
    std::optional<PasteboardContent> finish();

    // The forms asked for and not delivered whole when finish() gave up.
    QStringList unfinished() const;

    // From any thread: a finish() under way, or still to come, gives up at
    // once and gives none (the program is ending, and a slow owner would
    // keep it waiting).
    void abandon();
    bool abandoned() const;

    // The name of the property every read receives its answers on: requests
    // with it are this program's own reads.
    static constexpr const char *propertyName = "VERBATIX_SELECTION";

private:
    struct Private;
    explicit X11SelectionReader(std::unique_ptr<Private> d);

    std::unique_ptr<Private> d;
};
