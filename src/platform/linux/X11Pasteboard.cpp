#include "platform/linux/X11Pasteboard.h"

#include "platform/linux/X11Atoms.h"
#include "platform/linux/X11Clients.h"
#include "platform/linux/X11RestoredForms.h"
#include "platform/linux/X11SelectionForms.h"
#include "platform/linux/X11SelectionListings.h"
#include "platform/linux/X11SelectionReader.h"

#include "base/Logging.h"

#include <QAbstractNativeEventFilter>
#include <QClipboard>
#include <QGuiApplication>
#include <QHash>
#include <QMimeData>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <xcb/xcb.h>

namespace {
VERBATIX_LOGGING_CATEGORY(lcPasteboard, "Pasteboard")

// Targets of the selection protocol itself, which Qt lists among the owner's
// formats; every owner answers them for its own content.
const QStringList protocolTargets {QStringLiteral("TARGETS"), QStringLiteral("MULTIPLE"), QStringLiteral("TIMESTAMP"),
    QStringLiteral("SAVE_TARGETS"), QStringLiteral("DELETE"), QStringLiteral("INSERT_SELECTION"),
    QStringLiteral("INSERT_PROPERTY")};

// Another program's content: its owner lists its forms within the answer
// limit, or is not waited for (a stopped process). Off the main thread each
// answer and piece then comes within the piece limit, up to the total (a
// slow owner); on it, the whole read keeps to the answer limit. An
// insertion's snapshot has a longer total (X11Pasteboard::snapshotTotal).
constexpr X11SelectionReader::Limits patientLimits {};
constexpr X11SelectionReader::Limits shortLimits {patientLimits.answer, patientLimits.answer, patientLimits.answer};
constexpr X11SelectionReader::Limits snapshotLimits {
    patientLimits.answer, patientLimits.piece, X11Pasteboard::snapshotTotal};

// A clipboard manager that skips what carries a paste's mark, and asks for
// the mark only after the text (Klipper, CopyQ 7), asks within this. Until
// then the paste stays on the selection: the mark it asked for would
// otherwise be asked of what was put back, which has none, and the manager
// would record the paste. Only a program seen asking for a mark is waited
// for, and only until it has asked for this paste's: one that never asks
// would cost every restore this, one that asks right after the text (CopyQ
// before version 7, for its own mark) costs nothing.
constexpr std::chrono::milliseconds markAskedWithin {1000};

QClipboard::Mode modeOf(Pasteboard::Selection selection)
{
    return selection == Pasteboard::Selection::clipboard ? QClipboard::Clipboard : QClipboard::Selection;
}

int indexOf(Pasteboard::Selection selection)
{
    return selection == Pasteboard::Selection::clipboard ? 0 : 1;
}

// Whose requests count, kept as one value so that the filter on the main
// thread and the inserter's thread never see half of a change: nobody's,
// anybody's, or one X client's (the high bits every resource id of that
// client shares).
constexpr quint64 countsNobody = ~quint64(0);
constexpr quint64 countsAnybody = ~quint64(0) - 1;

// The requests for one selection's offers, counted on the main thread, where
// Qt serves them, and read from the inserter's thread. A write starts the
// counts again and counts nobody's; a request answered after it belongs to
// the write before.
struct RequestCounter
{
    std::atomic<quint64> begun = 0;
    std::atomic<quint64> answered = 0;
    std::atomic<quint64> countedClient = countsNobody;
    quint64 write = 0;
    // The targets Qt serves for the offer (main thread only); a request for
    // any other is refused and takes nothing.
    QSet<xcb_atom_t> served;
    // Whether the offer carries the paste's marks; the programs other than
    // the one counted that took its content before asking for a mark, each
    // with when it took it, until they ask; and those that asked for a mark
    // first (main thread only).
    bool marked = false;
    QHash<quint32, std::chrono::steady_clock::time_point> unmarkedReaders;
    QSet<quint32> markedReaders;
};

// The atoms the filter tells requests by.
struct RequestAtoms
{
    xcb_atom_t clipboard = XCB_ATOM_NONE;
    // Qt serves plain text under these names too.
    xcb_atom_t utf8String = XCB_ATOM_NONE;
    xcb_atom_t text = XCB_ATOM_NONE;
    // The property our own reads receive on: they are no fetches.
    xcb_atom_t ownReads = XCB_ATOM_NONE;
    // The paste's marks.
    xcb_atom_t pasteMark = XCB_ATOM_NONE;
    xcb_atom_t copyQHidden = XCB_ATOM_NONE;
};

// Counts the requests for our selections' content as the display server
// delivers them: Qt answers each in the turn of the event loop that hands it
// to the filter. Only the requests of the program the paste key went to
// count, told by the client that owns the requesting window (toolkits ask
// through a hidden window of their own, never the focused one); a clipboard
// manager's never do. Asking which forms there are (or since when) takes
// nothing, and neither does asking for a form we do not offer: an
// application asks for those first and for the content after (a GTK text
// view asks for its own buffer format, then the forms, then the text), and
// handles keys in between, so only a request for a form served counts. Our
// own process reads our offers without any request, so its reads (a
// clipboard capture for the next expansion) do not count.
//
// A request counts as answered once the server has our answer: a round trip
// on Qt's connection after Qt's turn. The application gets the answer ahead
// of any key sent after that.
class SelectionRequestFilter final : public QAbstractNativeEventFilter
{
public:
    SelectionRequestFilter(xcb_connection_t *connection, std::array<RequestCounter, 2> &counters, RequestAtoms atoms,
        X11RestoredForms &restoredForms)
        : m_connection(connection)
        , m_counters(counters)
        , m_atoms(atoms)
        , m_restoredForms(restoredForms)
    { }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        count(event);
        // A request for what was put back as another program offered it is
        // answered there, not by Qt.
        return m_restoredForms.take(*event);
    }

    // Whether the X client has asked for a paste's mark of one of our
    // offers: a clipboard manager that skips what carries it.
    bool asksForMarks(quint32 client) const { return m_askingForMarks.contains(client); }

private:
    void count(const xcb_generic_event_t *event)
    {
        if ((event->response_type & ~0x80) != XCB_SELECTION_REQUEST)
            return;
        const auto *request = reinterpret_cast<const xcb_selection_request_event_t *>(event);
        const int index = request->selection == m_atoms.clipboard ? 0 : request->selection == XCB_ATOM_PRIMARY ? 1 : -1;
        if (index < 0 || request->property == m_atoms.ownReads)
            return;
        RequestCounter &counter = m_counters[index];
        const quint64 counted = counter.countedClient;
        const quint32 client = X11Clients::clientOf(m_connection, request->requestor);
        // While anybody's requests count, any reader may be the application.
        if (counted != countsAnybody && client != counted)
            noteReader(counter, client, request->target);
        const bool counts = counter.served.contains(request->target) && counted != countsNobody
            && (counted == countsAnybody || counted == client);
        if (lcPasteboard().isDebugEnabled())
            qCDebug(lcPasteboard).noquote() << "a request for" << atomName(request->target) << "from window" << Qt::hex
                                            << request->requestor << (counts ? "counts" : "does not count");
        if (!counts)
            return;
        ++counter.begun;
        QMetaObject::invokeMethod(
            &m_context,
            [this, &counter, write = counter.write] {
                std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
                if (counter.write == write)
                    ++counter.answered;
            },
            Qt::QueuedConnection);
    }

    // A mark asked for is noted whatever the offer: asked of what was put
    // back, it is still the question of a program that skips by it.
    void noteReader(RequestCounter &counter, quint32 client, xcb_atom_t target)
    {
        if (target == m_atoms.pasteMark || target == m_atoms.copyQHidden) {
            m_askingForMarks.insert(client);
            counter.markedReaders.insert(client);
            counter.unmarkedReaders.remove(client);
        } else if (counter.marked && counter.served.contains(target) && !counter.markedReaders.contains(client)
            && !counter.unmarkedReaders.contains(client)) {
            counter.unmarkedReaders.insert(client, std::chrono::steady_clock::now());
        }
    }

    QByteArray atomName(xcb_atom_t atom) const
    {
        std::unique_ptr<xcb_get_atom_name_reply_t, decltype(&std::free)> reply(
            xcb_get_atom_name_reply(m_connection, xcb_get_atom_name(m_connection, atom), nullptr), &std::free);
        return reply ? QByteArray(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()))
                     : QByteArray::number(atom);
    }

    xcb_connection_t *m_connection;
    std::array<RequestCounter, 2> &m_counters;
    RequestAtoms m_atoms;
    X11RestoredForms &m_restoredForms;
    QSet<quint32> m_askingForMarks;
    // Drops the queued counts when the filter goes.
    QObject m_context;
};

// Whether Qt holds the selection for this process, by its own record, which
// can lag the display.
bool ownsSelection(Pasteboard::Selection selection)
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    return selection == Pasteboard::Selection::clipboard ? clipboard->ownsClipboard() : clipboard->ownsSelection();
}

// Qt hands out our own offer only while the server names Qt's window as the
// selection's owner.
bool owns(QClipboard::Mode mode, const QPointer<QMimeData> &offer)
{
    return offer && QGuiApplication::clipboard()->mimeData(mode) == offer.data();
}

} // namespace

struct X11Pasteboard::Private
{
    // Our current offer on each selection; Qt deletes it when another
    // program takes the selection.
    QPointer<QMimeData> offers[2];
    // Whether that offer is what restore() put back.
    bool restored[2] {};
    std::array<RequestCounter, 2> requests;
    std::unique_ptr<X11RestoredForms> restoredForms;
    std::unique_ptr<SelectionRequestFilter> requestFilter;
    xcb_connection_t *connection = nullptr;

    xcb_atom_t atomOf(Selection selection) const
    {
        return selection == Selection::clipboard ? atoms.clipboard : xcb_atom_t(XCB_ATOM_PRIMARY);
    }

    // Qt owns every selection with one window of its own, made on its
    // connection. Qt takes a selection the display refused it for its own
    // as well, so the owner the display names is taken only as one of
    // Qt's.
    void learnOwnerWindow(Selection selection)
    {
        if (ownerWindow != 0)
            return;
        const xcb_window_t owner = ownerNamed(selection);
        if (owner != XCB_WINDOW_NONE && X11Clients::madeHere(connection, owner))
            ownerWindow = owner;
    }

    // The selection's owner as the display names it now; none also when the
    // display does not answer.
    xcb_window_t ownerNamed(Selection selection) const
    {
        const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
            xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atomOf(selection)), nullptr),
            &std::free);
        return owner ? owner->owner : xcb_window_t(XCB_WINDOW_NONE);
    }

    // Whether the display names Qt's window the selection's owner. Qt's
    // own record lags a copy by another program it has not heard of yet,
    // and keeps a selection the display refused it: read on that record, a
    // stopped owner's selection would be read through Qt, waiting on this
    // thread for Qt's own time-out.
    bool displayNamesQt(Selection selection) const
    {
        const quint32 ours = ownerWindow;
        return ours != 0 && ownerNamed(selection) == ours;
    }

    RequestAtoms atoms;
    QHash<QString, xcb_atom_t> formatAtoms;

    // The targets Qt serves for the content: each format by its name, plain
    // text under the text names too.
    QSet<xcb_atom_t> servedTargets(const PasteboardContent &content)
    {
        QSet<xcb_atom_t> served;
        for (const PasteboardItem &item : content) {
            auto known = formatAtoms.constFind(item.format);
            if (known == formatAtoms.cend())
                known = formatAtoms.insert(
                    item.format, X11Atoms::interned(connection, {item.format.toLatin1()}).constFirst());
            served.insert(*known);
            if (item.format == u"text/plain")
                served.unite({atoms.utf8String, XCB_ATOM_STRING, atoms.text});
        }
        served.remove(XCB_ATOM_NONE);
        return served;
    }

    // When every program that took the paste's content, and asks for a
    // mark after, has had the time to ask for it; none when none is still
    // to.
    std::optional<std::chrono::steady_clock::time_point> markedReadsDue(Selection selection) const
    {
        std::optional<std::chrono::steady_clock::time_point> due;
        const QHash<quint32, std::chrono::steady_clock::time_point> &readers
            = requests[indexOf(selection)].unmarkedReaders;
        for (auto reader = readers.cbegin(); reader != readers.cend(); ++reader) {
            if (requestFilter->asksForMarks(reader.key()))
                due = std::max(due.value_or(*reader), *reader + markAskedWithin);
        }
        return due > std::chrono::steady_clock::now() ? due : std::nullopt;
    }

    // The reads of other programs' content under way on other threads,
    // given up should this go while one is still being read: the
    // application waits for its pool's threads as it ends, and a slow owner
    // would keep it waiting. Shared with those threads, which may begin a
    // read after this is gone.
    struct ReadsUnderWay
    {
        std::mutex mutex;
        std::vector<std::weak_ptr<X11SelectionReader>> readers;
        bool givenUp = false;

        void keep(const std::shared_ptr<X11SelectionReader> &reader)
        {
            const std::lock_guard lock(mutex);
            if (givenUp) {
                reader->abandon();
                return;
            }
            std::erase_if(readers, [](const std::weak_ptr<X11SelectionReader> &each) { return each.expired(); });
            readers.push_back(reader);
        }

        void giveUp()
        {
            const std::lock_guard lock(mutex);
            givenUp = true;
            for (const std::weak_ptr<X11SelectionReader> &each : readers) {
                if (const std::shared_ptr<X11SelectionReader> reader = each.lock())
                    reader->abandon();
            }
        }
    };
    const std::shared_ptr<ReadsUnderWay> readsUnderWay = std::make_shared<ReadsUnderWay>();

    // What restore() puts back once the paste's readers have asked for its
    // mark, with the write it waits on.
    std::optional<PasteboardContent> restoreDue[2];
    QObject restoreTimers;
    // The window Qt owns the selections with, once a write has shown it; 0
    // before. Read from any thread.
    std::atomic<quint32> ownerWindow = 0;
    quint64 clipboardChanges = 0;
    std::function<void()> onChange;
    QMetaObject::Connection changeNotices;
};

std::unique_ptr<X11Pasteboard> X11Pasteboard::create()
{
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !x11)
        return nullptr;
    xcb_connection_t *connection = x11->connection();
    const QList<xcb_atom_t> interned = X11Atoms::interned(connection,
        {"CLIPBOARD", "UTF8_STRING", "TEXT", X11SelectionReader::propertyName, pasteMarkFormat, copyQHiddenFormat});
    if (interned.contains(XCB_ATOM_NONE))
        return nullptr;
    const RequestAtoms atoms {interned[0], interned[1], interned[2], interned[3], interned[4], interned[5]};
    auto d = std::make_unique<Private>();
    d->connection = connection;
    d->atoms = atoms;
    d->restoredForms = std::make_unique<X11RestoredForms>(connection, atoms.clipboard);
    d->requestFilter = std::make_unique<SelectionRequestFilter>(connection, d->requests, atoms, *d->restoredForms);
    QCoreApplication::instance()->installNativeEventFilter(d->requestFilter.get());
    return std::unique_ptr<X11Pasteboard>(new X11Pasteboard(std::move(d)));
}

X11Pasteboard::X11Pasteboard(std::unique_ptr<Private> d)
    : d(std::move(d))
{
    Private *state = this->d.get();
    state->changeNotices
        = QObject::connect(QGuiApplication::clipboard(), &QClipboard::changed, [state](QClipboard::Mode mode) {
              if (mode == QClipboard::FindBuffer)
                  return;
              // A copy in one of our own windows, perhaps before any write
              // of ours: a snapshot of it must be read from Qt, not asked of
              // the display, or Qt would answer it late with what it offers
              // then (an expansion written since).
              const Selection selection = mode == QClipboard::Clipboard ? Selection::clipboard : Selection::primary;
              if (ownsSelection(selection))
                  state->learnOwnerWindow(selection);
              if (mode != QClipboard::Clipboard)
                  return;
              ++state->clipboardChanges;
              if (state->onChange)
                  state->onChange();
          });
}

X11Pasteboard::~X11Pasteboard()
{
    // What waits for the paste's readers goes back now, or never.
    for (const Selection selection : {Selection::clipboard, Selection::primary}) {
        if (std::optional<PasteboardContent> &due = d->restoreDue[indexOf(selection)];
            due && !changedSinceOurWrite(selection))
            putBack(selection, *std::exchange(due, std::nullopt));
    }
    d->readsUnderWay->giveUp();
    QObject::disconnect(d->changeNotices);
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeNativeEventFilter(d->requestFilter.get());
}

std::optional<PasteboardContent> X11Pasteboard::read(Selection selection, const FormChoice &choose)
{
    if (!d->displayNamesQt(selection))
        return X11SelectionReader::begin(selection, shortLimits, choose)->finish();
    return readOurOffer(selection, choose);
}

// Our own offer is read without asking the display.
PasteboardContent X11Pasteboard::readOurOffer(Selection selection, const FormChoice &choose)
{
    const QMimeData *offered = QGuiApplication::clipboard()->mimeData(modeOf(selection));
    if (!offered)
        return PasteboardContent();
    PasteboardContent content;
    QStringList formats = offered->formats();
    formats.removeIf([](const QString &format) { return protocolTargets.contains(format); });
    const QStringList chosen = choose(formats);
    for (const QString &format : std::as_const(formats)) {
        if (!chosen.contains(format))
            continue;
        if (QByteArray data = offered->data(format); !data.isEmpty())
            content.append({format, std::move(data)});
    }
    return content;
}

// What restore() put back is put back again as it was kept, not as Qt
// offers it to this process.
std::optional<PasteboardContent> X11Pasteboard::snapshot(Selection selection)
{
    // The paste a restore waits to replace is not what the selection holds
    // for the user.
    if (const std::optional<PasteboardContent> &due = d->restoreDue[indexOf(selection)];
        due && !changedSinceOurWrite(selection))
        return due;
    if (std::optional<PasteboardContent> kept = d->restoredForms->asOffered(selection);
        kept && d->displayNamesQt(selection))
        return kept;
    return Pasteboard::snapshot(selection);
}

std::optional<Pasteboard::PendingContent> X11Pasteboard::beginSnapshot(Selection selection)
{
    return beginSnapshotWith(selection, nullptr);
}

QList<std::optional<Pasteboard::PendingContent>> X11Pasteboard::beginSnapshots(const QList<Selection> &selections)
{
    const auto listings = std::make_shared<X11SelectionListings>(selections.size());
    return eachAtOnce(
        selections, [this, listings](Selection selection) { return beginSnapshotWith(selection, listings); });
}

std::optional<Pasteboard::PendingContent> X11Pasteboard::beginSnapshotWith(
    Selection selection, const std::shared_ptr<X11SelectionListings> &listings)
{
    // The forms are chosen once the owner has listed them, before any is
    // asked for. The others are told once, whether the read has a list or
    // not (a read asks anew should another program copy meanwhile).
    bool told = false;
    const auto tellListed = [&] {
        if (!listings || std::exchange(told, true))
            return false;
        listings->listed();
        return true;
    };
    std::shared_ptr<X11SelectionReader> reader = X11SelectionReader::begin(
        selection, snapshotLimits,
        [&](const QStringList &offered) {
            if (tellListed())
                listings->awaitTheOthers(std::chrono::steady_clock::now() + snapshotLimits.answer);
            return offered;
        },
        d->ownerWindow, X11SelectionReader::Naming::asOffered);
    tellListed();
    switch (reader->start()) {
    case X11SelectionReader::Start::ownedByUs:
        return std::nullopt;
    case X11SelectionReader::Start::asked:
        d->readsUnderWay->keep(reader);
        return QtConcurrent::run([reader] {
            std::optional<PasteboardContent> content = reader->finish();
            if (!content && reader->abandoned())
                qCInfo(lcPasteboard) << "the read of the old selection was given up: the program is ending";
            else if (!content)
                qCInfo(lcPasteboard).noquote() << "the selection's owner stopped sending before it gave"
                                               << reader->unfinished().join(QStringLiteral(", "));
            return content;
        });
    case X11SelectionReader::Start::unanswered:
        qCInfo(lcPasteboard) << "the selection's owner did not list its forms within" << snapshotLimits.answer.count()
                             << "ms";
        break;
    case X11SelectionReader::Start::nobodyOwns:
        break;
    }
    return QtFuture::makeReadyFuture(reader->finish());
}

Pasteboard::PendingContent X11Pasteboard::readInBackground(Selection selection, FormChoice choose)
{
    if (d->displayNamesQt(selection))
        return QtFuture::makeReadyFuture(std::optional(readOurOffer(selection, choose)));
    return QtConcurrent::run([selection, choose = std::move(choose), underWay = d->readsUnderWay] {
        const std::shared_ptr<X11SelectionReader> reader = X11SelectionReader::begin(selection, patientLimits, choose);
        underWay->keep(reader);
        return reader->finish();
    });
}

bool X11Pasteboard::write(Selection selection, const PasteboardContent &content)
{
    d->restored[indexOf(selection)] = false;
    return offer(selection, content);
}

// A snapshot kept as its owner offered it is offered to this process under
// Qt's formats, and to other programs as it was.
bool X11Pasteboard::restore(Selection selection, const PasteboardContent &snapshot)
{
    const std::optional<std::chrono::steady_clock::time_point> due = d->markedReadsDue(selection);
    if (!due || changedSinceOurWrite(selection))
        return putBack(selection, snapshot);
    const int index = indexOf(selection);
    d->restoreDue[index] = snapshot;
    const quint64 write = d->requests[index].write;
    QTimer::singleShot(std::chrono::ceil<std::chrono::milliseconds>(*due - std::chrono::steady_clock::now()),
        &d->restoreTimers, [this, selection, index, write] {
            if (d->requests[index].write == write && d->restoreDue[index] && !changedSinceOurWrite(selection))
                putBack(selection, *std::exchange(d->restoreDue[index], std::nullopt));
        });
    return true;
}

bool X11Pasteboard::putBack(Selection selection, const PasteboardContent &snapshot)
{
    const bool keptAsOffered = !snapshot.isEmpty()
        && std::all_of(
            snapshot.cbegin(), snapshot.cend(), [](const PasteboardItem &item) { return !item.type.isEmpty(); });
    if (!keptAsOffered)
        return d->restored[indexOf(selection)] = offer(selection, snapshot);
    // Forms Qt makes of others alone are offered under their own names.
    const PasteboardContent underQtFormats = X11SelectionForms::asQtFormats(snapshot);
    const bool offered = offer(selection, underQtFormats.isEmpty() ? snapshot : underQtFormats, snapshot);
    d->restored[indexOf(selection)] = offered;
    return offered;
}

bool X11Pasteboard::holdsOurRestore(Selection selection)
{
    return d->restored[indexOf(selection)] && !changedSinceOurWrite(selection);
}

bool X11Pasteboard::offer(Selection selection, const PasteboardContent &content, PasteboardContent asOffered)
{
    const int index = indexOf(selection);
    const QClipboard::Mode mode = modeOf(selection);
    // Requests are served on this thread: none is under way while the
    // counts start again.
    RequestCounter &requests = d->requests[index];
    ++requests.write;
    requests.countedClient = countsNobody;
    requests.begun = 0;
    requests.answered = 0;
    requests.served = d->servedTargets(content);
    requests.marked = std::any_of(
        content.cbegin(), content.cend(), [](const PasteboardItem &item) { return isPasteMark(item.format); });
    requests.unmarkedReaders.clear();
    requests.markedReaders.clear();
    d->restoreDue[index].reset();
    if (content.isEmpty()) {
        d->offers[index] = nullptr;
        d->restoredForms->offered(selection, nullptr, {}, true);
        QGuiApplication::clipboard()->clear(mode);
        return true;
    }
    auto *offer = new QMimeData;
    for (const PasteboardItem &item : content)
        offer->setData(item.format, item.data);
    d->offers[index] = offer;
    d->restoredForms->offering(selection);
    QGuiApplication::clipboard()->setMimeData(offer, mode);
    // The server refuses the selection to a request older than the current
    // owner's.
    const bool begun = owns(mode, d->offers[index]);
    d->restoredForms->offered(selection, offer, std::move(asOffered), begun);
    if (begun) {
        d->learnOwnerWindow(selection);
        return true;
    }
    qCWarning(lcPasteboard) << "the display did not give the selection to this program";
    return false;
}

bool X11Pasteboard::changedSinceOurWrite(Selection selection)
{
    const int index = indexOf(selection);
    if (!d->offers[index]) {
        // We gave the selection up: anything on it now is another program's.
        // Asked of the server alone: the owner's formats would wait for an
        // owner that does not answer.
        return d->ownerNamed(selection) != XCB_WINDOW_NONE;
    }
    return !owns(modeOf(selection), d->offers[index]);
}

Pasteboard::Fetches X11Pasteboard::fetches(Selection selection) const
{
    const RequestCounter &requests = d->requests[indexOf(selection)];
    // Answered first: a request that begins in between counts as being
    // served.
    const quint64 answered = requests.answered;
    return {requests.begun, answered};
}

void X11Pasteboard::countFetchesBy(Selection selection, quint64 window)
{
    d->requests[indexOf(selection)].countedClient
        = window == 0 ? countsAnybody : X11Clients::clientOf(d->connection, quint32(window));
}

quint64 X11Pasteboard::changeCount() const
{
    return d->clipboardChanges;
}

void X11Pasteboard::watchChanges(std::function<void()> onChange)
{
    d->onChange = std::move(onChange);
}
