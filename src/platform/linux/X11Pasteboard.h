#pragma once

#include "platform/Pasteboard.h"

#include <chrono>
#include <memory>

class X11SelectionListings;

// The X selections through QClipboard, on the main thread of an application
// on the xcb platform. Ownership is asked of the server on every question
// (Qt's GetSelectionOwner round trip), so that another program's copy shows
// before Qt has read the notice that it lost the selection.
//
// The change count follows QClipboard::changed, which Qt's xcb plugin raises
// from XFixes selection notices for other programs' copies and within our
// own setMimeData, so the count has moved by the time a write returns.
class X11Pasteboard final : public Pasteboard
{
public:
    // The longest an insertion's snapshot waits for an owner that listed its
    // forms within the answer limit: such an owner is working, not stopped,
    // and a browser makes every form of a copied picture before it answers
    // any (for 12 to 26 s on a busy machine). The wait costs nobody: the read
    // runs off the main thread, the insertion waits for it a few seconds at
    // most and what comes later goes back once it has come, and a quit gives
    // the read up.
    static constexpr std::chrono::seconds snapshotTotal {60};

    // None when the application does not run on xcb.
    static std::unique_ptr<X11Pasteboard> create();
    // Puts back at once what waits for the paste's readers to ask for its
    // mark, and gives up the reads of other programs' content under way.
    ~X11Pasteboard() override;

    std::optional<PasteboardContent> read(Selection selection, const FormChoice &choose) override;
    std::optional<PasteboardContent> snapshot(Selection selection) override;
    std::optional<PendingContent> beginSnapshot(Selection selection) override;
    QList<std::optional<PendingContent>> beginSnapshots(const QList<Selection> &selections) override;
    PendingContent readInBackground(Selection selection, FormChoice choose) override;
    bool write(Selection selection, const PasteboardContent &content) override;
    bool restore(Selection selection, const PasteboardContent &snapshot) override;
    bool holdsOurRestore(Selection selection) override;
    bool changedSinceOurWrite(Selection selection) override;
    Fetches fetches(Selection selection) const override;
    void countFetchesBy(Selection selection, quint64 window) override;
    quint64 changeCount() const override;
    void watchChanges(std::function<void()> onChange) override;

private:
    // `listings`: the reads begun with this one, whose owners list their
    // forms before any is asked for its forms; none for a read on its own.
    std::optional<PendingContent> beginSnapshotWith(
        Selection selection, const std::shared_ptr<X11SelectionListings> &listings);
    // `asOffered`: the content as another program offered it, where that
    // is what `content` offers under Qt's formats.
    bool offer(Selection selection, const PasteboardContent &content, PasteboardContent asOffered = {});
    PasteboardContent readOurOffer(Selection selection, const FormChoice &choose);
    // restore() at once, or once the paste's readers have asked for its mark.
    bool putBack(Selection selection, const PasteboardContent &snapshot);

    struct Private;
    explicit X11Pasteboard(std::unique_ptr<Private> d);

    std::unique_ptr<Private> d;
};
