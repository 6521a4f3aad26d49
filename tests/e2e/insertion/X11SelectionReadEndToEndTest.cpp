#include "e2e/DesktopTest.h"
#include "e2e/SelectionAsOffered.h"
#include "platform/linux/X11Pasteboard.h"
#include "platform/linux/X11SelectionReader.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/TestTimeScale.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <future>
#include <memory>
#include <vector>

#include <xcb/xcb.h>

#include <signal.h>

namespace {

using namespace std::chrono_literals;
using Selection = Pasteboard::Selection;

// Printable text of the given size, different for each seed.
QByteArray largeText(qsizetype size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray text(size, Qt::Uninitialized);
    for (char &each : text)
        each = char(' ' + random.bounded(95));
    return text;
}

QString selectionName(Selection selection)
{
    return selection == Selection::clipboard ? QStringLiteral("clipboard") : QStringLiteral("primary");
}

class X11SelectionReadEndToEndTest : public DesktopTest
{
protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        pasteboard = X11Pasteboard::create();
        ASSERT_TRUE(pasteboard);
        ASSERT_TRUE(files.isValid());
    }

    void TearDown() override
    {
        for (const auto &xclip : owners) {
            xclip->kill();
            xclip->waitForFinished();
        }
        DesktopTest::TearDown();
    }

    // xclip copies the bytes as text and serves them until it is ended;
    // it says so once it owns the selection.
    void copyByXclip(Selection selection, const QByteArray &bytes)
    {
        const xcb_window_t before = ownerOf(selection);
        const QString path = files.filePath(QStringLiteral("copy"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();
        auto &xclip = owners.emplace_back(std::make_unique<QProcess>());
        xclip->setProcessEnvironment(session.environment());
        xclip->start(QStringLiteral("xclip"),
            {QStringLiteral("-quiet"), QStringLiteral("-selection"), selectionName(selection), QStringLiteral("-t"),
                QStringLiteral("UTF8_STRING"), QStringLiteral("-i"), path});
        QByteArray said;
        ASSERT_TRUE(waitUntil([&] {
            said += xclip->readAllStandardError();
            return said.contains("Waiting for selection request");
        }));
        // xclip says so before its claim has left it: a read begun at once
        // could still find the earlier owner, or none.
        ASSERT_TRUE(waitUntil([&] {
            const xcb_window_t now = ownerOf(selection);
            return now != XCB_WINDOW_NONE && now != before;
        })) << "xclip never owned the selection";
    }

    // The selection's owner as the display has it now.
    static xcb_window_t ownerOf(Selection selection)
    {
        xcb_connection_t *connection = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
        xcb_atom_t atom = XCB_ATOM_PRIMARY;
        if (selection == Selection::clipboard) {
            const auto reply = std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)>(
                xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, 9, "CLIPBOARD"), nullptr), &std::free);
            atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        }
        const auto owner = std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)>(
            xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom), nullptr), &std::free);
        return owner ? owner->owner : xcb_window_t(XCB_WINDOW_NONE);
    }

    // A program of the test's owns the selection with the forms given, each
    // under its own target and type.
    void offerForms(Selection selection, const PasteboardContent &forms)
    {
        QStringList arguments {selectionName(selection)};
        for (const PasteboardItem &form : forms)
            arguments << form.format << form.type << fileHolding(form.data);
        startOwner(selection, QStringLiteral(VERBATIX_TYPED_FORMS_CLIPBOARD_OWNER), arguments);
    }

    // A file of the test's with the bytes, by its path.
    QString fileHolding(const QByteArray &bytes)
    {
        const QString path = files.filePath(QStringLiteral("form%1").arg(++filesWritten));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        return path;
    }

    // Starts an owner of the test's, which says "offered" once it has asked
    // for the selection, and waits until the display names it the owner.
    void startOwner(Selection selection, const QString &program, const QStringList &arguments)
    {
        const xcb_window_t before = ownerOf(selection);
        auto &owner = owners.emplace_back(std::make_unique<QProcess>());
        owner->setProcessEnvironment(session.environment());
        owner->start(program, arguments);
        ASSERT_TRUE(waitUntil([&] { return owner->readAllStandardOutput().contains("offered"); }));
        ASSERT_TRUE(waitUntil([&] {
            const xcb_window_t now = ownerOf(selection);
            return now != XCB_WINDOW_NONE && now != before;
        }));
    }

    // The whole read, off this thread, as an insertion's snapshot is.
    std::optional<PasteboardContent> snapshot(Selection selection)
    {
        std::optional<Pasteboard::PendingContent> pending = pasteboard->beginSnapshot(selection);
        if (!pending)
            return std::nullopt;
        EXPECT_TRUE(waitUntil([&] { return pending->isFinished(); }, 60s));
        return pending->isFinished() ? pending->result() : std::nullopt;
    }

    QTemporaryDir files;
    int filesWritten = 0;
    std::unique_ptr<X11Pasteboard> pasteboard;
    std::vector<std::unique_ptr<QProcess>> owners;
};

// The text as xclip offers it, kept as offered.
PasteboardContent asXclipOffersIt(const QByteArray &text)
{
    return {{QStringLiteral("UTF8_STRING"), text, QStringLiteral("UTF8_STRING")}};
}

struct LargeCopy
{
    Selection selection;
    qsizetype size;
};

class LargeCopyReadTest : public X11SelectionReadEndToEndTest, public ::testing::WithParamInterface<LargeCopy>
{ };

// Reads that ran out of time in the middle of a transfer in pieces, and
// whole large reads, leave nothing behind: a later read, of the size of a
// piece or many pieces, is byte-exact.
TEST_P(LargeCopyReadTest, ALargeCopyIsReadWholeAfterCutAndWholeReads)
{
    const Selection selection = GetParam().selection;
    for (quint32 seed = 1; seed <= 3; ++seed) {
        copyByXclip(selection, largeText(2 * 1024 * 1024, seed));
        // Asks the owner and never takes the transfer, which is still under
        // way during the next read, as a read that ran out of time leaves it.
        // (Cutting a read by a short limit is not certain: while the pieces
        // keep coming, a busy reader may find the next one waiting each time
        // it looks.)
        const auto cut = X11SelectionReader::begin(selection, {}, [](const QStringList &offered) { return offered; });
        EXPECT_EQ(cut->start(), X11SelectionReader::Start::asked);
        copyByXclip(selection, largeText(2 * 1024 * 1024, seed + 10));
        EXPECT_EQ(snapshot(selection), asXclipOffersIt(largeText(2 * 1024 * 1024, seed + 10)));
    }
    const QByteArray bytes = largeText(GetParam().size, 99);
    copyByXclip(selection, bytes);
    const std::optional<PasteboardContent> read = snapshot(selection);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 1);
    EXPECT_EQ(read->first().format, QStringLiteral("UTF8_STRING"));
    EXPECT_EQ(read->first().data.size(), bytes.size());
    EXPECT_TRUE(read->first().data == bytes) << "the bytes differ";
}

INSTANTIATE_TEST_SUITE_P(BothSelections, LargeCopyReadTest,
    ::testing::Values(LargeCopy {Selection::clipboard, 300 * 1024}, LargeCopy {Selection::clipboard, 600 * 1024},
        LargeCopy {Selection::clipboard, 2 * 1024 * 1024}, LargeCopy {Selection::clipboard, 8 * 1024 * 1024},
        LargeCopy {Selection::primary, 300 * 1024}, LargeCopy {Selection::primary, 600 * 1024},
        LargeCopy {Selection::primary, 2 * 1024 * 1024}, LargeCopy {Selection::primary, 8 * 1024 * 1024}));

// A stopped owner of one selection costs the snapshot's short bound, not
// the other selection's read: both are begun at once.
TEST_F(X11SelectionReadEndToEndTest, AStoppedOwnerIsNotWaitedForBeyondTheBound)
{
    copyByXclip(Selection::clipboard, "theirs");
    ASSERT_FALSE(HasFatalFailure());
    const pid_t owner = pid_t(owners.back()->processId());
    ::kill(owner, SIGSTOP);
    const std::optional<Pasteboard::PendingContent> stopped = pasteboard->beginSnapshot(Selection::clipboard);
    ::kill(owner, SIGCONT);
    ASSERT_TRUE(stopped);
    EXPECT_TRUE(stopped->isFinished()) << "the owner did not list its formats: nothing is left to wait for";
    EXPECT_EQ(stopped->result(), std::nullopt);
}

// A program that owns both selections and makes a form before it answers,
// answering nothing meanwhile (a text editor with a large text on a busy
// machine), and lists the primary selection's forms a moment after the
// clipboard's: both are listed before either is asked for a form, and both
// come back whole. Asked for the clipboard's forms at once, it would list the
// primary's only once it had made them, past the limit that tells a stopped
// program.
TEST_F(X11SelectionReadEndToEndTest, BothSelectionsOfOneBusyOwnerAreListedBeforeAnyFormIsAskedFor)
{
    startOwner(Selection::clipboard, QStringLiteral(VERBATIX_BUSY_EDITOR_SELECTIONS_OWNER),
        {QStringLiteral("the editor's text")});
    ASSERT_FALSE(HasFatalFailure());
    const PasteboardContent text {{QStringLiteral("UTF8_STRING"), "the editor's text", QStringLiteral("UTF8_STRING")}};
    const QList<Selection> selections {Selection::clipboard, Selection::primary};
    QList<std::optional<Pasteboard::PendingContent>> begun = pasteboard->beginSnapshots(selections);
    for (qsizetype index = 0; index < selections.size(); ++index) {
        const std::string name = selectionName(selections[index]).toStdString();
        ASSERT_TRUE(begun[index]) << name;
        ASSERT_TRUE(waitUntil([&] { return begun[index]->isFinished(); }, 60s)) << name;
        EXPECT_EQ(begun[index]->result(), text) << name;
    }
}

// An owner that has sent a piece of a large form and takes seconds to make
// the next (starved of the processor on a loaded machine) is working, not
// stopped: the form comes back whole.
TEST_F(X11SelectionReadEndToEndTest, AnOwnerSlowToMakeTheNextPieceIsWaitedFor)
{
    constexpr qsizetype size = 1024 * 1024;
    startOwner(Selection::clipboard, QStringLiteral(VERBATIX_PAUSING_PIECES_CLIPBOARD_OWNER),
        {QString::number(size), QStringLiteral("5000")});
    ASSERT_FALSE(HasFatalFailure());
    QByteArray text(size, Qt::Uninitialized);
    for (qsizetype index = 0; index < size; ++index)
        text[index] = char('a' + index % 26);
    const std::optional<PasteboardContent> read = snapshot(Selection::clipboard);
    ASSERT_TRUE(read) << "given up between pieces";
    ASSERT_EQ(read->size(), 1);
    EXPECT_EQ(read->first().data.size(), size);
    EXPECT_TRUE(read->first().data == text) << "the bytes differ";
}

// A read still coming when the pasteboard goes, as the program ends, is
// given up at once, be it an insertion's snapshot or a read for the history:
// an owner that lists its forms and then takes long to make them (here 5 s
// each, well within either's total) keeps no quit waiting.
TEST_F(X11SelectionReadEndToEndTest, AReadStillComingIsGivenUpWhenThePasteboardGoes)
{
    using Begin = std::function<std::optional<Pasteboard::PendingContent>(X11Pasteboard &)>;
    const std::pair<const char *, Begin> reads[] {
        {"a snapshot", [](X11Pasteboard &board) { return board.beginSnapshot(Selection::clipboard); }},
        {"a read for the history",
            [](X11Pasteboard &board) {
                return std::optional(board.readInBackground(
                    Selection::clipboard, [](const QStringList &offered) { return offered; }));
            }},
    };
    for (const auto &[name, begin] : reads) {
        // An owner of its own: one still making the last case's forms would
        // not list them in time.
        startOwner(Selection::clipboard, QStringLiteral(VERBATIX_SLOW_CLIPBOARD_OWNER),
            {QStringLiteral("clipboard"), QStringLiteral("5000"), QStringLiteral("application/x-test-first"),
                fileHolding("first"), QStringLiteral("application/x-test-second"), fileHolding("second")});
        ASSERT_FALSE(HasFatalFailure()) << name;
        pasteboard = X11Pasteboard::create();
        std::optional<Pasteboard::PendingContent> pending = begin(*pasteboard);
        ASSERT_TRUE(pending) << name;
        pasteboard.reset();
        ASSERT_TRUE(waitUntil([&] { return pending->isFinished(); }, 60s)) << name;
        EXPECT_EQ(pending->result(), std::nullopt) << name << ": the read went on to the owner's answer";
    }
}

// Another program's copy that Qt has not heard of yet, its owner stopped:
// the display, not Qt's own record of holding the selection, tells whose
// it is, and the stopped owner is not waited for (Qt's own read would wait
// seconds on this thread and find nothing).
TEST_F(X11SelectionReadEndToEndTest, AStoppedOwnersCopyQtHasNotHeardOfIsNotTakenForOurs)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    ASSERT_TRUE(waitUntil([&] {
        auto *copy = new QMimeData;
        copy->setText(QStringLiteral("ours"));
        clipboard->setMimeData(copy, QClipboard::Clipboard);
        return clipboard->mimeData(QClipboard::Clipboard) == copy;
    }));
    // Without a turn of this thread's event loop, which would tell Qt.
    const xcb_window_t ours = ownerOf(Selection::clipboard);
    const QString path = files.filePath(QStringLiteral("theirs"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("theirs") == 6);
    file.close();
    auto &xclip = owners.emplace_back(std::make_unique<QProcess>());
    xclip->setProcessEnvironment(session.environment());
    xclip->start(QStringLiteral("xclip"),
        {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i"),
            path});
    ASSERT_TRUE(xclip->waitForStarted(scaledCeilingMs(10000)));
    QElapsedTimer waited;
    waited.start();
    while (ownerOf(Selection::clipboard) == ours && waited.elapsed() < scaledCeilingMs(20000))
        QThread::msleep(10);
    ASSERT_NE(ownerOf(Selection::clipboard), ours) << "xclip never owned the clipboard";
    ::kill(pid_t(xclip->processId()), SIGSTOP);
    const std::optional<PasteboardContent> read
        = pasteboard->read(Selection::clipboard, [](const QStringList &offered) { return offered; });
    ::kill(pid_t(xclip->processId()), SIGCONT);
    EXPECT_EQ(read, std::nullopt) << "read as "
                                  << (read && !read->isEmpty() ? read->first().data.toStdString() : "nothing");
}

// A copy whose owner hands the clipboard over as soon as it has listed its
// forms, as a paste after the user's copy does: the forms read are the new
// owner's, its mark among them, never its text under the copy's list, where
// a history would take the paste for the copy.
TEST_F(X11SelectionReadEndToEndTest, AReadTakesTheListAndTheFormsFromOneOwner)
{
    const xcb_window_t before = ownerOf(Selection::clipboard);
    auto &owner = owners.emplace_back(std::make_unique<QProcess>());
    owner->setProcessEnvironment(session.environment());
    owner->start(QStringLiteral(VERBATIX_HANDING_OVER_CLIPBOARD_OWNER), QStringList());
    ASSERT_TRUE(waitUntil([&] { return owner->readAllStandardOutput().contains("offered"); }));
    ASSERT_TRUE(waitUntil([&] {
        const xcb_window_t now = ownerOf(Selection::clipboard);
        return now != XCB_WINDOW_NONE && now != before;
    }));
    Pasteboard::PendingContent read
        = pasteboard->readInBackground(Selection::clipboard, [](const QStringList &offered) { return offered; });
    ASSERT_TRUE(waitUntil([&] { return read.isFinished(); }));
    EXPECT_EQ(read.result(),
        (PasteboardContent {
            {QStringLiteral("text/plain"), "the paste"}, {QString::fromLatin1(pasteMarkFormat), pasteMarkValue}}));
}

// A copy made in one of our own windows before any write of ours: Qt
// answers a request when its turn comes, with what it offers then, so a
// snapshot asked of the display could hold the expansion written after it
// began. It is read from Qt at once instead, as it is now.
TEST_F(X11SelectionReadEndToEndTest, OurOwnCopyIsSnapshotAsItWasBeforeTheWrite)
{
    for (const Selection selection : {Selection::clipboard, Selection::primary}) {
        // The display refuses a copy stamped before the last change of
        // owner, and Qt stamps it with the last time this process has seen:
        // copied again until it has seen an earlier test's owner go. Qt
        // hands out its own copy only while the display names it the owner.
        QClipboard *clipboard = QGuiApplication::clipboard();
        const QClipboard::Mode mode = selection == Selection::clipboard ? QClipboard::Clipboard : QClipboard::Selection;
        ASSERT_TRUE(waitUntil([&] {
            auto *copy = new QMimeData;
            copy->setText(QStringLiteral("copied in our window"));
            clipboard->setMimeData(copy, mode);
            return clipboard->mimeData(mode) == copy;
        }));
        std::optional<Pasteboard::PendingContent> begun
            = std::async(std::launch::async, [&] { return pasteboard->beginSnapshot(selection); }).get();
        const Pasteboard::PendingContent snapshot
            = begun ? *std::move(begun) : QtFuture::makeReadyFuture(pasteboard->snapshot(selection));
        ASSERT_TRUE(pasteboard->write(selection, {{QStringLiteral("text/plain"), "the expansion"}}));
        ASSERT_TRUE(waitUntil([&] { return snapshot.isFinished(); }, 60s));
        const std::optional<PasteboardContent> before = snapshot.result();
        ASSERT_TRUE(before) << selectionName(selection).toStdString();
        const auto plainText = std::find_if(
            before->cbegin(), before->cend(), [](const PasteboardItem &item) { return item.format == u"text/plain"; });
        ASSERT_NE(plainText, before->cend()) << selectionName(selection).toStdString();
        EXPECT_EQ(plainText->data, "copied in our window") << selectionName(selection).toStdString();
    }
}

// A copy as a browser offers it: its text encoded anew for each text target
// ("😀" as an escape in ASCII text/plain, as "?" in Latin-1 STRING, in
// compound text under TEXT), rich text with an empty context, and a form of
// bytes.
const PasteboardContent browserCopy {
    {QStringLiteral("UTF8_STRING"), "bold \xf0\x9f\x98\x80 text\n", QStringLiteral("UTF8_STRING")},
    {QStringLiteral("text/plain;charset=utf-8"), "bold \xf0\x9f\x98\x80 text\r\n",
        QStringLiteral("text/plain;charset=utf-8")},
    {QStringLiteral("text/plain"), "bold \\U0001f600 text\r\n", QStringLiteral("text/plain")},
    {QStringLiteral("STRING"), "bold ? caf\xe9\n", QStringLiteral("STRING")},
    {QStringLiteral("TEXT"), "bold \x1b%G\xf0\x9f\x98\x80\x1b%@ text", QStringLiteral("COMPOUND_TEXT")},
    {QStringLiteral("text/html"), "<b>bold</b> \xf0\x9f\x98\x80 text", QStringLiteral("text/html")},
    {QStringLiteral("text/_moz_htmlcontext"), "", QStringLiteral("text/_moz_htmlcontext")},
    {QStringLiteral("application/x-test-bytes"), QByteArray("\x00\x01\xff\xfe", 4),
        QStringLiteral("application/x-test-bytes")},
};

// What another program offered comes back whole to other programs once put
// back: every form under its own name, with its own bytes and type, and so
// again when the next insertion puts back the restore it found. Through Qt
// alone every text target would carry what Qt makes of one UTF-8 text.
TEST_F(X11SelectionReadEndToEndTest, APutBackOffersEveryFormAsItsOwnerDid)
{
    for (const Selection selection : {Selection::clipboard, Selection::primary}) {
        const std::string name = selectionName(selection).toStdString();
        offerForms(selection, browserCopy);
        ASSERT_FALSE(HasFatalFailure());
        std::optional<PasteboardContent> before = snapshot(selection);
        EXPECT_EQ(formDifferences(browserCopy, before).toStdString(), "") << name;
        for (int insertion = 1; insertion <= 2 && before; ++insertion) {
            ASSERT_TRUE(pasteboard->writeForPaste(selection, plainTextContent(QStringLiteral("the expansion"))));
            ASSERT_TRUE(pasteboard->restore(selection, *before));
            EXPECT_EQ(formDifferences(browserCopy, readAsAnotherProgram(selection)).toStdString(), "")
                << name << ", insertion " << insertion;
            // Our own offer is snapshot on this thread.
            EXPECT_FALSE(std::async(std::launch::async, [&] { return pasteboard->beginSnapshot(selection); }).get());
            before = pasteboard->snapshot(selection);
        }
    }
}

} // namespace
