#include "e2e/DesktopTest.h"
#include "e2e/RecordingTerminal.h"
#include "expansion/TextInserter.h"
#include "platform/fake/FakeWorkspace.h"
#include "platform/linux/X11KeySynthesizer.h"
#include "platform/linux/X11Pasteboard.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/TypingTarget.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWindow>

#include <future>

#include <signal.h>

namespace {

using namespace std::chrono_literals;
using Key = KeystrokeAction::SimulatedKey;
using Selection = Pasteboard::Selection;

// The X11 selections, with a hook before each ownership check, where a test
// plays a program that copies in the middle of an insertion.
class ObservedPasteboard final : public Pasteboard
{
public:
    explicit ObservedPasteboard(Pasteboard &pasteboard)
        : m_pasteboard(pasteboard)
    { }

    std::optional<PasteboardContent> read(Selection selection, const FormChoice &choose) override
    {
        return m_pasteboard.read(selection, choose);
    }
    bool write(Selection selection, const PasteboardContent &content) override
    {
        return m_pasteboard.write(selection, content);
    }
    std::optional<PendingContent> beginSnapshot(Selection selection) override
    {
        return m_pasteboard.beginSnapshot(selection);
    }
    QList<std::optional<PendingContent>> beginSnapshots(const QList<Selection> &selections) override
    {
        return m_pasteboard.beginSnapshots(selections);
    }
    PendingContent readInBackground(Selection selection, FormChoice choose) override
    {
        return m_pasteboard.readInBackground(selection, std::move(choose));
    }
    bool restore(Selection selection, const PasteboardContent &snapshot) override
    {
        return m_pasteboard.restore(selection, snapshot);
    }
    bool holdsOurRestore(Selection selection) override { return m_pasteboard.holdsOurRestore(selection); }
    bool changedSinceOurWrite(Selection selection) override
    {
        if (beforeOwnershipCheck)
            beforeOwnershipCheck(ownershipChecks);
        ++ownershipChecks;
        return m_pasteboard.changedSinceOurWrite(selection);
    }
    Fetches fetches(Selection selection) const override { return m_pasteboard.fetches(selection); }
    void countFetchesBy(Selection selection, quint64 window) override
    {
        m_pasteboard.countFetchesBy(selection, window);
    }
    quint64 changeCount() const override { return m_pasteboard.changeCount(); }
    void watchChanges(std::function<void()> onChange) override { m_pasteboard.watchChanges(std::move(onChange)); }

    std::function<void(int check)> beforeOwnershipCheck;
    int ownershipChecks = 0;

private:
    Pasteboard &m_pasteboard;
};

class TextInserterEndToEndTest : public DesktopTest
{
protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        pasteboard = X11Pasteboard::create();
        ASSERT_TRUE(pasteboard);
        keys = X11KeySynthesizer::create();
        ASSERT_TRUE(keys);
        observed = std::make_unique<ObservedPasteboard>(*pasteboard);
        inserter = std::make_unique<TextInserter>(
            TextInserter::Collaborators {*observed, keys.get(), &workspace, nullptr, nullptr},
            std::make_unique<SteadyInsertionPacer>());
        ASSERT_TRUE(files.isValid());
    }

    bool insert(const TextInsertion &insertion)
    {
        auto result = std::async(std::launch::async, [&] { return inserter->insertTextSegments(insertion); });
        EXPECT_TRUE(waitUntil([&] { return result.wait_for(0s) == std::future_status::ready; }));
        return result.get();
    }

    // A target whose text field holds `text` with the caret at its end.
    std::unique_ptr<TypingTarget> targetWithText(const QString &text)
    {
        auto target = std::make_unique<TypingTarget>(session);
        EXPECT_TRUE(target->startFailure().isEmpty()) << target->startFailure().toStdString();
        EXPECT_TRUE(target->focus(QStringLiteral("textField")));
        EXPECT_TRUE(target->setText(QStringLiteral("textField"), text));
        return target;
    }

    // What the clipboard offers in that type, read by another program while
    // the event loop runs, since this program may be the owner.
    std::optional<QByteArray> readClipboard(const QString &type = {})
    {
        QProcess xclip;
        xclip.setProcessEnvironment(session.environment());
        QStringList arguments {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")};
        if (!type.isEmpty())
            arguments << QStringLiteral("-t") << type;
        xclip.start(QStringLiteral("xclip"), arguments);
        if (!waitUntil([&] { return xclip.state() == QProcess::NotRunning; }) || xclip.exitCode() != 0)
            return std::nullopt;
        return xclip.readAllStandardOutput();
    }

    QStringList clipboardTargets()
    {
        return QString::fromUtf8(readClipboard(QStringLiteral("TARGETS")).value_or(QByteArray()))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Another program copies the file's bytes in that type and keeps them
    // until it loses the clipboard.
    void copyByAnotherProgram(const QByteArray &bytes, const QString &type)
    {
        const QString path = files.filePath(QStringLiteral("copy"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();
        run(QStringLiteral("xclip"),
            {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"), type,
                QStringLiteral("-i"), path});
    }

    QTemporaryDir files;
    FakeWorkspace workspace;
    std::unique_ptr<X11Pasteboard> pasteboard;
    std::unique_ptr<X11KeySynthesizer> keys;
    std::unique_ptr<ObservedPasteboard> observed;
    std::unique_ptr<TextInserter> inserter;
};

TEST_F(TextInserterEndToEndTest, TypesTheExactTextWithKeysBetweenPieces)
{
    const auto target = targetWithText(QStringLiteral("Say ;x"));
    EXPECT_TRUE(
        insert({QStringLiteral(";x"), false, {QStringLiteral("He"), QStringLiteral("llo")}, {{2, Key::Left}}, {}}));
    EXPECT_TRUE(target->waitForText(QStringLiteral("textField"), QStringLiteral("Say Hlloe")))
        << target->text(QStringLiteral("textField")).toStdString();
}

TEST_F(TextInserterEndToEndTest, AHeldControlKeyDoesNotMakeBackspaceDeleteWords)
{
    const auto target = targetWithText(QStringLiteral("one two ;x"));
    run(QStringLiteral("xdotool"), {QStringLiteral("keydown"), QStringLiteral("ctrl")});
    EXPECT_TRUE(insert({QStringLiteral(";x"), false, {QStringLiteral("3")}, {}, {}}));
    EXPECT_TRUE(target->waitForText(QStringLiteral("textField"), QStringLiteral("one two 3")))
        << target->text(QStringLiteral("textField")).toStdString();
    run(QStringLiteral("xdotool"), {QStringLiteral("keyup"), QStringLiteral("ctrl")});
}

TEST_F(TextInserterEndToEndTest, TheCaretEndsOnTheMark)
{
    const auto target = targetWithText(QStringLiteral(";c"));
    EXPECT_TRUE(insert({QStringLiteral(";c"), false, {QStringLiteral("(…)")}, {}, 1}));
    ASSERT_TRUE(target->waitForText(QStringLiteral("textField"), QStringLiteral("(…)")));
    run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("x")});
    EXPECT_TRUE(target->waitForText(QStringLiteral("textField"), QStringLiteral("(x…)")))
        << target->text(QStringLiteral("textField")).toStdString();
}

TEST_F(TextInserterEndToEndTest, EveryFormatOfTheClipboardComesBackAndOutlivesItsOwner)
{
    const QStringList types {QStringLiteral("text/plain"), QStringLiteral("text/html"), QStringLiteral("image/png"),
        QStringLiteral("application/x-verbatix-private")};
    QHash<QString, QByteArray> before;
    {
        const auto target = targetWithText(QStringLiteral(";x"));
        ASSERT_TRUE(target->command(QStringLiteral("copy")));
        ASSERT_TRUE(waitUntil([&] { return clipboardTargets().contains(QStringLiteral("image/png")); }));
        for (const QString &type : types)
            before.insert(type, readClipboard(type).value_or(QByteArray()));
        EXPECT_TRUE(insert({QStringLiteral(";x"), false, {QStringLiteral("pasted")}, {}, {}}));
        EXPECT_TRUE(target->waitForText(QStringLiteral("textField"), QStringLiteral("pasted")));
        for (const QString &type : types) {
            EXPECT_TRUE(clipboardTargets().contains(type)) << type.toStdString();
            EXPECT_EQ(readClipboard(type), before.value(type)) << type.toStdString();
        }
    }
    for (const QString &type : types)
        EXPECT_EQ(readClipboard(type), before.value(type)) << "after the target exited: " << type.toStdString();
}

TEST_F(TextInserterEndToEndTest, AnImageOwnerGetsItsImageBack)
{
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "PNG"));
    copyByAnotherProgram(png, QStringLiteral("image/png"));
    ASSERT_TRUE(waitUntil([&] { return clipboardTargets().contains(QStringLiteral("image/png")); }));

    const auto target = targetWithText(QStringLiteral(";x"));
    EXPECT_TRUE(insert({QStringLiteral(";x"), false, {QStringLiteral("pasted")}, {}, {}}));
    EXPECT_TRUE(target->waitForText(QStringLiteral("textField"), QStringLiteral("pasted")));
    EXPECT_EQ(readClipboard(QStringLiteral("image/png")), png);
}

TEST_F(TextInserterEndToEndTest, AnEmptyClipboardStaysEmpty)
{
    QGuiApplication::clipboard()->clear();
    ASSERT_EQ(pasteboard->snapshot(Selection::clipboard), PasteboardContent());
    const auto target = targetWithText(QStringLiteral(";x"));
    EXPECT_TRUE(insert({QStringLiteral(";x"), false, {QStringLiteral("pasted")}, {}, {}}));
    EXPECT_TRUE(target->waitForText(QStringLiteral("textField"), QStringLiteral("pasted")));
    EXPECT_EQ(pasteboard->snapshot(Selection::clipboard), PasteboardContent());
    EXPECT_EQ(readClipboard(), std::nullopt);
}

// An owner of the clipboard that no longer answers (a stopped process) is not
// waited for: what it holds cannot be read, the snippet lands all the same,
// and nothing is put back in its place.
TEST_F(TextInserterEndToEndTest, AnOwnerThatDoesNotAnswerIsNotWaitedFor)
{
    QProcess xclip;
    xclip.setProcessEnvironment(session.environment());
    xclip.start(
        QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
    xclip.write("theirs");
    xclip.closeWriteChannel();
    ASSERT_TRUE(waitUntil([&] { return readClipboard() == QByteArray("theirs"); }));
    EXPECT_EQ(pasteboard->snapshot(Selection::clipboard), plainTextContent(QStringLiteral("theirs")));

    ::kill(pid_t(xclip.processId()), SIGSTOP);
    EXPECT_EQ(pasteboard->snapshot(Selection::clipboard), std::nullopt);
    const auto target = targetWithText(QStringLiteral(";x"));
    EXPECT_TRUE(insert({QStringLiteral(";x"), false, {QStringLiteral("pasted")}, {}, {}}));
    EXPECT_TRUE(target->waitForText(QStringLiteral("textField"), QStringLiteral("pasted")));
    ::kill(pid_t(xclip.processId()), SIGCONT);
    xclip.kill();
    xclip.waitForFinished();
}

// An owner that lists its formats at once but is slow to hand them out is
// waited for, off the insertion's path: the snippet lands, and every form
// comes back whole once it has come. A browser encodes a large image on
// request, for seconds before it answers, and makes every form of a copied
// picture before it answers any, for longer than a quarter of a minute on a
// busy machine.
TEST_F(TextInserterEndToEndTest, ASlowOwnersFormsComeBackAfterTheSnippet)
{
    struct SlowOwner
    {
        const char *what;
        QString pauseMs;
        QList<std::pair<QString, qsizetype>> forms;
    };
    const QList<SlowOwner> owners {
        {"a 10 MB image given after 700 ms", QStringLiteral("700"), {{QStringLiteral("image/png"), 10 * 1024 * 1024}}},
        {"one form made for 5 s before the answer", QStringLiteral("5000"), {{QStringLiteral("image/png"), 64 * 1024}}},
        {"two forms made for 8 s each before the answer", QStringLiteral("8000"),
            {{QStringLiteral("image/png"), 64 * 1024}, {QStringLiteral("image/bmp"), 64 * 1024}}},
    };
    for (const SlowOwner &slow : owners) {
        SCOPED_TRACE(slow.what);
        QStringList arguments {QStringLiteral("clipboard"), slow.pauseMs};
        QList<QByteArray> bytes;
        for (const auto &[format, size] : slow.forms) {
            QByteArray form(size, Qt::Uninitialized);
            for (qsizetype index = 0; index < form.size(); ++index)
                form[index] = char((index + bytes.size()) * 7 % 251);
            const QString path = files.filePath(format.section(u'/', 1));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(form) == form.size());
            arguments << format << path;
            bytes.append(form);
        }
        QProcess owner;
        owner.setProcessEnvironment(session.environment());
        owner.start(QStringLiteral(VERBATIX_SLOW_CLIPBOARD_OWNER), arguments);
        ASSERT_TRUE(waitUntil([&] { return owner.canReadLine() && owner.readLine() == "offered\n"; }));
        ASSERT_TRUE(waitUntil([&] { return clipboardTargets().contains(slow.forms.constFirst().first); }));

        const auto target = targetWithText(QStringLiteral(";x"));
        EXPECT_TRUE(insert({QStringLiteral(";x"), false, {QStringLiteral("pasted")}, {}, {}}));
        EXPECT_TRUE(target->waitForText(QStringLiteral("textField"), QStringLiteral("pasted")));
        for (qsizetype form = 0; form < slow.forms.size(); ++form) {
            EXPECT_TRUE(waitUntil([&] { return readClipboard(slow.forms[form].first) == bytes[form]; },
                X11Pasteboard::snapshotTotal + 30s))
                << slow.forms[form].first.toStdString() << " did not come back whole";
        }
        owner.kill();
        owner.waitForFinished();
    }
}

// Once this program gave a selection up, another program's copy is a change
// whether its owner answers or not: the server is asked who holds it, not
// the owner for its formats, which would wait for one that is stopped.
TEST_F(TextInserterEndToEndTest, AnotherProgramsCopyAfterWeGaveTheSelectionUpIsAChange)
{
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "a stopped owner" : "an owner that answers");
        ASSERT_TRUE(pasteboard->write(Selection::clipboard, {}));
        ASSERT_TRUE(waitUntil([&] { return readClipboard() == std::nullopt; })) << "nobody holds the clipboard";
        EXPECT_FALSE(pasteboard->changedSinceOurWrite(Selection::clipboard));
        QProcess xclip;
        xclip.setProcessEnvironment(session.environment());
        xclip.start(QStringLiteral("xclip"),
            {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
        xclip.write("theirs");
        xclip.closeWriteChannel();
        ASSERT_TRUE(waitUntil([&] { return readClipboard() == QByteArray("theirs"); }));
        if (stopped)
            ::kill(pid_t(xclip.processId()), SIGSTOP);
        EXPECT_TRUE(pasteboard->changedSinceOurWrite(Selection::clipboard));
        ::kill(pid_t(xclip.processId()), SIGCONT);
        xclip.kill();
        xclip.waitForFinished();
    }
}

// The inserter keeps the clipboard while the application the paste key went
// to asks for one form after another: its requests for a form count from the
// paste key on; asking which forms there are or for a form not offered,
// reads by this process (a clipboard capture for the next expansion) and
// other programs' requests (a clipboard manager's) do not.
TEST_F(TextInserterEndToEndTest, OnlyThePastingProgramsRequestsForTheOfferAreCounted)
{
    const PasteboardContent rich {
        {QStringLiteral("text/plain"), "plain"}, {QStringLiteral("text/html"), "<b>rich</b>"}};
    ASSERT_TRUE(pasteboard->write(Selection::clipboard, rich));
    EXPECT_EQ(readClipboard(QStringLiteral("text/html")), QByteArray("<b>rich</b>"));
    EXPECT_EQ(pasteboard->fetches(Selection::clipboard), Pasteboard::Fetches()) << "before the paste key";

    // xclip stands for the application: anybody's requests count.
    pasteboard->countFetchesBy(Selection::clipboard, 0);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("plain"));
    EXPECT_EQ(pasteboard->fetches(Selection::clipboard), Pasteboard::Fetches()) << "our own read is no request";
    ASSERT_TRUE(clipboardTargets().contains(QStringLiteral("text/html")));
    EXPECT_EQ(pasteboard->fetches(Selection::clipboard), Pasteboard::Fetches()) << "the forms are no content";
    // A GTK text view asks for its own buffer format first and handles keys
    // before it asks for the text.
    EXPECT_EQ(readClipboard(QStringLiteral("GTK_TEXT_BUFFER_CONTENTS")).value_or("none"), QByteArray());
    EXPECT_EQ(pasteboard->fetches(Selection::clipboard), Pasteboard::Fetches()) << "a form not offered is no content";
    const auto answered = [&](quint64 atLeast) {
        return waitUntil([&] {
            const Pasteboard::Fetches fetches = pasteboard->fetches(Selection::clipboard);
            return fetches.answered >= atLeast && fetches.begun == fetches.answered;
        });
    };
    EXPECT_EQ(readClipboard(QStringLiteral("text/html")), QByteArray("<b>rich</b>"));
    EXPECT_TRUE(answered(1));
    EXPECT_EQ(readClipboard(QStringLiteral("text/plain")), QByteArray("plain"));
    EXPECT_TRUE(answered(2));

    ASSERT_TRUE(pasteboard->write(Selection::clipboard, plainTextContent(QStringLiteral("next"))));
    EXPECT_EQ(pasteboard->fetches(Selection::clipboard), Pasteboard::Fetches()) << "a write counts anew";
    // The paste key goes to a window of this process: xclip is another
    // program, as a clipboard manager is. A request counted would have
    // been counted before xclip had its answer.
    QWindow pasteTarget;
    pasteTarget.create();
    pasteboard->countFetchesBy(Selection::clipboard, pasteTarget.winId());
    EXPECT_EQ(readClipboard(), QByteArray("next"));
    EXPECT_EQ(pasteboard->fetches(Selection::clipboard), Pasteboard::Fetches()) << "another program's request";
}

// The first ownership check comes before the second piece is written, the
// last before the restore.
class CopyDuringInsertionTest : public TextInserterEndToEndTest, public ::testing::WithParamInterface<int>
{ };

TEST_P(CopyDuringInsertionTest, AnotherProgramsCopyIsKept)
{
    const auto target = targetWithText(QStringLiteral(";x"));
    const int copyAtCheck = GetParam();
    observed->beforeOwnershipCheck = [&](int check) {
        if (check != copyAtCheck)
            return;
        // The copier keeps the clipboard in a child process; this program has
        // heard of the change once Qt reports it.
        QSignalSpy changed(QGuiApplication::clipboard(), &QClipboard::dataChanged);
        copyByAnotherProgram("theirs", QStringLiteral("UTF8_STRING"));
        EXPECT_TRUE(waitUntil([&] { return !changed.isEmpty(); }));
    };
    EXPECT_TRUE(
        insert({QStringLiteral(";x"), false, {QStringLiteral("A"), QStringLiteral("B")}, {{1, Key::Right}}, {}}));
    EXPECT_TRUE(target->waitForText(QStringLiteral("textField"), QStringLiteral("AB")))
        << target->text(QStringLiteral("textField")).toStdString();
    EXPECT_EQ(observed->ownershipChecks, 2);
    EXPECT_EQ(readClipboard(), QByteArray("theirs"));
}

INSTANTIATE_TEST_SUITE_P(BetweenOrAfterPieces, CopyDuringInsertionTest, ::testing::Values(0, 1));

// Clipboard managers skip what carries KDE's password manager hint (CopyQ
// before version 7 its own mark): our pastes carry both; what the restore
// puts back is the user's, as it was.
TEST_F(TextInserterEndToEndTest, OurPasteIsMarkedForClipboardManagersAndTheRestoreIsNot)
{
    copyByAnotherProgram("theirs", QStringLiteral("UTF8_STRING"));
    ASSERT_TRUE(waitUntil([&] { return readClipboard() == QByteArray("theirs"); }));
    const auto target = targetWithText(QStringLiteral(";x"));
    std::optional<QByteArray> markDuringThePaste;
    std::optional<QByteArray> copyQMarkDuringThePaste;
    observed->beforeOwnershipCheck = [&](int check) {
        if (check != 0)
            return;
        markDuringThePaste = readClipboard(QStringLiteral("x-kde-passwordManagerHint"));
        copyQMarkDuringThePaste = readClipboard(QStringLiteral("application/x-copyq-hidden"));
    };
    EXPECT_TRUE(
        insert({QStringLiteral(";x"), false, {QStringLiteral("A"), QStringLiteral("B")}, {{1, Key::Right}}, {}}));
    EXPECT_TRUE(target->waitForText(QStringLiteral("textField"), QStringLiteral("AB")));
    EXPECT_EQ(markDuringThePaste, QByteArray("secret"));
    EXPECT_EQ(copyQMarkDuringThePaste, QByteArray("1"));
    EXPECT_FALSE(clipboardTargets().contains(QStringLiteral("x-kde-passwordManagerHint")));
    EXPECT_FALSE(clipboardTargets().contains(QStringLiteral("application/x-copyq-hidden")));
    EXPECT_EQ(readClipboard(), QByteArray("theirs"));
}

// A clipboard manager that takes a paste's text and has never asked for a
// paste's mark keeps nobody waiting: the user's copy is back as the
// insertion ends.
TEST_F(TextInserterEndToEndTest, AManagerThatNeverAsksForTheMarkDelaysNoRestore)
{
    copyByAnotherProgram("theirs", QStringLiteral("UTF8_STRING"));
    ASSERT_TRUE(waitUntil([&] { return readClipboard() == QByteArray("theirs"); }));
    QProcess manager;
    manager.setProcessEnvironment(session.environment());
    manager.start(QStringLiteral(VERBATIX_CLIPBOARD_MANAGER), {});
    QByteArray said;
    const auto heard = [&]() -> const QByteArray & { return said += manager.readAllStandardOutput(); };
    const auto fetches = [&] { return heard().count("fetched\n"); };
    ASSERT_TRUE(waitUntil([&] { return heard().contains("ready\n"); }));
    const auto target = targetWithText(QStringLiteral(";x"));
    const qsizetype fetchedBefore = fetches();
    // The manager has taken the paste's text before the restore.
    observed->beforeOwnershipCheck = [&](int check) {
        if (check == 0)
            waitUntil([&] { return fetches() > fetchedBefore; });
    };
    EXPECT_TRUE(insert({QStringLiteral(";x"), false, {QStringLiteral("pasted")}, {}, {}}));
    EXPECT_TRUE(target->waitForText(QStringLiteral("textField"), QStringLiteral("pasted")));
    EXPECT_GT(fetches(), fetchedBefore) << "the manager never took the paste";
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "theirs");
    manager.kill();
    manager.waitForFinished();
}

TEST_F(TextInserterEndToEndTest, ATerminalGetsTheExactTextByShiftInsert)
{
    const RecordingTerminal xterm(session);
    onWindowOfClass(QStringLiteral("XTerm"), QStringLiteral("windowfocus"));
    workspace.activate(RunningApplication {QStringLiteral("xterm"), QStringLiteral("XTerm"), xterm.processId(), true});

    const QString text = QStringLiteral("echo 'a b' $HOME ^V");
    EXPECT_TRUE(insert({{}, false, {text, {}}, {{text.size(), Key::Return}}, {}}));
    EXPECT_TRUE(xterm.waitForTyped(text.toUtf8() + '\n')) << "typed: " << xterm.typed().toStdString();
}

} // namespace
