#pragma once

#include <QByteArray>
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
    // the owner did not answer within a short bound (a stopped process),
    // which is all this waits.
    virtual std::optional<PasteboardContent> read(Selection selection, const FormChoice &choose) = 0;
    // Every format the selection's owner offers, with its bytes, as read()
    // reads them.
    std::optional<PasteboardContent> snapshot(Selection selection);
    // Offers the content from this process until another program takes the
    // selection; empty content gives the selection up, leaving it empty.
    // False when the selection could not be taken.
    virtual bool write(Selection selection, const PasteboardContent &content) = 0;
    // Puts a snapshot back, offered from this process; an empty one gives the
    // selection up.
    virtual bool restore(Selection selection, const PasteboardContent &snapshot) = 0;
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
    // For a paste the user asked for (an image into the editor): these wait
    // for the owner as long as the toolkit's own paste does. Nothing the
    // program does by itself reads through them.
    //
    // The formats the selection's owner offers, without fetching any of
    // their bytes. Empty when nobody owns the selection.
    virtual QStringList formats(Selection selection) = 0;
    // The bytes of one format; empty when it is not offered or the owner
    // does not deliver it.
    virtual QByteArray data(Selection selection, const QString &format) = 0;
};

// Plain text as the selections carry it.
PasteboardContent plainTextContent(const QString &text);

// The content's plain text; none when it carries no plain form (an image).
std::optional<QString> plainTextIn(const PasteboardContent &content);

// The selection's plain text, read within the snapshot's short bound, never
// more, and without the other formats. None when the selection holds no text
// or its owner did not answer.
std::optional<QString> plainTextOf(Pasteboard &pasteboard, Pasteboard::Selection selection);
