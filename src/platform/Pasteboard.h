#pragma once

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// One format of a selection's content and its bytes ("text/plain", UTF-8).
struct PasteboardItem
{
    QString format;
    QByteArray data;
    // Kept as another program offered it (a snapshot to put back): the
    // format under the owner's own name, and how the owner said its bytes
    // are to be read, where the name alone does not say it ("TEXT" sent as
    // "COMPOUND_TEXT"), with the size of their units. An empty type means
    // the format is named and encoded as this program names formats.
    QString type {};
    int unitBits = 8;

    friend bool operator==(const PasteboardItem &, const PasteboardItem &) = default;
};

// Everything a selection offers, one item per format, in the owner's order.
using PasteboardContent = QList<PasteboardItem>;

// The desktop's selections, which other applications paste from: the
// clipboard, and the primary selection that some terminals paste.
//
// Used on the main thread only, except where a member says otherwise.
class Pasteboard
{
public:
    enum class Selection { clipboard, primary };

    virtual ~Pasteboard();

    // Picks, from the names of the formats the selection's owner offers,
    // those whose bytes to fetch.
    using FormChoice = std::function<QStringList(const QStringList &offered)>;
    // The formats `choose` picks, with their bytes; `choose` sees every
    // format offered before any bytes are fetched. A format the owner
    // refuses is left out. Empty when nobody owns the selection; none when
    // the owner did not deliver everything within a short bound (a stopped
    // process, or a slow one: readInBackground() waits for those), which is
    // all this waits.
    virtual std::optional<PasteboardContent> read(Selection selection, const FormChoice &choose) = 0;
    // Every format the selection's owner offers, with its bytes, kept so
    // that restore() offers each again as it was.
    virtual std::optional<PasteboardContent> snapshot(Selection selection);
    // What another program's read gives, when it has come.
    using PendingContent = QFuture<std::optional<PasteboardContent>>;
    // From any thread: begins a snapshot of what another program offers and
    // returns once its owner has listed its formats and been asked for all
    // of them, within the snapshot's short bound (a stopped owner costs that
    // bound, and its content is none). From then on the selection may be
    // written: the owner answers what it was asked before it lost the
    // selection, and the content comes while it keeps sending, a slow owner
    // however long it keeps sending, up to a limit. None when the selection
    // holds this process's own offer, or where snapshot() on the main thread
    // is all there is: snapshot() reads it then.
    virtual std::optional<PendingContent> beginSnapshot(Selection selection);
    // From any thread: beginSnapshot() of each selection, in the order
    // given, all at once, so that an owner that does not answer costs the
    // others nothing.
    virtual QList<std::optional<PendingContent>> beginSnapshots(const QList<Selection> &selections);
    // As read(), without waiting on the calling thread for another program.
    // Main thread; the future finishes on another.
    virtual PendingContent readInBackground(Selection selection, FormChoice choose);
    // Offers the content from this process until another program takes the
    // selection; empty content gives the selection up, leaving it empty.
    // False when the selection could not be taken.
    virtual bool write(Selection selection, const PasteboardContent &content) = 0;
    // As write(), for content this program pastes: the offer carries KDE's
    // password manager hint and CopyQ's own mark, by which clipboard
    // managers (and our history) skip it.
    bool writeForPaste(Selection selection, const PasteboardContent &content);
    // Puts a snapshot back, offered from this process as it was; an empty
    // one gives the selection up.
    virtual bool restore(Selection selection, const PasteboardContent &snapshot) = 0;
    // Whether the selection holds what restore() put back last, no other
    // write since: content a history has seen before, not a new copy.
    virtual bool holdsOurRestore(Selection selection) = 0;
    // Whether another program has taken the selection since the last write.
    virtual bool changedSinceOurWrite(Selection selection) = 0;

    // Requests for a form of the last write's content, by the program that
    // a paste key is about to reach (countFetchesBy): how many began and how
    // many were answered. One that began and is not answered yet is being
    // served. An application may ask for one form and then another (a
    // browser asks for HTML after the plain text), so a request says that the
    // application is pasting, not that it has finished. Asking which forms
    // there are takes no content and is not counted; reads by this process
    // are no requests.
    struct Fetches
    {
        quint64 begun = 0;
        quint64 answered = 0;

        friend bool operator==(const Fetches &, const Fetches &) = default;
    };
    // Safe to ask from any thread.
    virtual Fetches fetches(Selection selection) const = 0;
    // From now until the next write, counts the requests of the program
    // that owns `window` (0: of whichever program asks). A write counts
    // nobody's until this is called: clipboard managers fetch every new
    // offer at once, and a fetch before the paste key is not the paste.
    // Safe to call from any thread.
    virtual void countFetchesBy(Selection selection, quint64 window) = 0;

    // A count that rises with every change of the clipboard (not the primary
    // selection), another program's copy or a write of ours alike, and at
    // once with our own writes. Asking costs no request to the display.
    virtual quint64 changeCount() const = 0;
    // Calls `onChange` after each rise of the count, from the thread that
    // changed it, so that a watcher can sleep instead of polling the count.
    // One watcher: a later call replaces it; an empty function stops it.
    virtual void watchChanges(std::function<void()> onChange) = 0;

protected:
    // Calls `begin` for each selection on a thread of its own, all at once,
    // and returns what each returned, in the order given.
    static QList<std::optional<PendingContent>> eachAtOnce(
        const QList<Selection> &selections, const std::function<std::optional<PendingContent>(Selection)> &begin);
};

// The format and value by which KDE's clipboard and the managers following
// it skip an offer: ours carry it on every paste.
inline constexpr char pasteMarkFormat[] = "x-kde-passwordManagerHint";
inline constexpr char pasteMarkValue[] = "secret";
// CopyQ before version 7 knows only its own format, and records every other
// offer, KDE's hint or not: ours carry this one as well.
inline constexpr char copyQHiddenFormat[] = "application/x-copyq-hidden";
inline constexpr char copyQHiddenValue[] = "1";

// Whether the format is one of the marks writeForPaste() adds.
bool isPasteMark(const QString &format);

// The content as writeForPaste() offers it.
PasteboardContent markedAsPaste(const PasteboardContent &content);

// Plain text as the selections carry it.
PasteboardContent plainTextContent(const QString &text);

// The content's plain text; none when it carries no plain form (an image).
std::optional<QString> plainTextIn(const PasteboardContent &content);

// The selection's plain text, without the other formats, read off the calling
// thread (main thread) as readInBackground() reads. None when the selection
// holds no text or its owner did not answer.
QFuture<std::optional<QString>> plainTextOf(Pasteboard &pasteboard, Pasteboard::Selection selection);
// As plainTextOf(); empty when there is none.
QFuture<QString> plainTextInBackground(Pasteboard &pasteboard, Pasteboard::Selection selection);
