#include "ClipboardRows.h"
#include "FirefoxTarget.h"
#include "GeditDocument.h"
#include "KeyboardElsewhereRows.h"
#include "PasteLandingRows.h"
#include "RunningCopyQ.h"
#include "TerminalRows.h"
#include "TypingMatrix.h"
#include "UnseenKeysRows.h"

#include "app/ApplicationServices.h"
#include "expansion/ExpansionEngine.h"
#include "testsupport/DesktopSession.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/MissingPackage.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>

namespace {

using namespace std::chrono_literals;
using namespace TypingMatrix;

// One rig for the whole program: the services and the desktop take seconds
// to start.
class TypingMatrixTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { rig = new Rig; }
    static void TearDownTestSuite()
    {
        delete rig;
        rig = nullptr;
    }

    void SetUp() override
    {
        if (!rig->skipReason().isEmpty())
            SKIP_FOR_MISSING_PACKAGE() << rig->skipReason().toStdString();
        ASSERT_TRUE(rig->failure().isEmpty()) << rig->failure().toStdString();
    }

    // Every application is installed with the rest of the rig
    // (scripts/install-deps): one that does not start fails the test.
    static void startTarget(TargetKind kind, std::unique_ptr<Target> &target)
    {
        target = rig->target(kind);
        ASSERT_TRUE(target->startFailure().isEmpty()) << target->startFailure().toStdString();
    }

    // A multi-line field typed into, and a line of another application.
    static void startEditorAndLine(std::unique_ptr<Target> &editor, std::unique_ptr<Target> &line)
    {
        ASSERT_NO_FATAL_FAILURE(startTarget(TargetKind::QtEditor, editor));
        ASSERT_NO_FATAL_FAILURE(startTarget(TargetKind::QtLineEdit, line));
    }

    // Runs `run` in each application in turn; one that does not start fails
    // the test, and the others still run.
    static void forEachTarget(const QList<TargetKind> &kinds, const std::function<void(Target &)> &run)
    {
        for (const TargetKind kind : kinds) {
            const std::unique_ptr<Target> target = rig->target(kind);
            if (target->startFailure().isEmpty())
                run(*target);
            else
                ADD_FAILURE() << target->startFailure().toStdString();
        }
    }

    static std::string escaped(QString text)
    {
        return text.replace(u'\n', QStringLiteral("\\n"))
            .replace(u'\t', QStringLiteral("\\t"))
            .replace(u'\r', QStringLiteral("\\r"))
            .toStdString();
    }

    static QString gapsOf(const RunOutcome &run)
    {
        QStringList gaps;
        for (const double gap : run.gaps)
            gaps << QString::number(gap, 'f', 1);
        return gaps.join(u' ');
    }

    // The matrix's applications: a field of each toolkit (Qt, GTK 3, GTK 4)
    // and a terminal.
    static QList<TargetKind> matrixTargets()
    {
        return {TargetKind::QtLineEdit, TargetKind::QtEditor, TargetKind::GtkEntry, TargetKind::GtkTextView,
            TargetKind::Gedit, TargetKind::Gtk4Editor, TargetKind::Xterm};
    }

    // A few runs per cell of the cases named; bench/TypingMatrixBench.cpp
    // runs fifty, at 15 and 120 ms too.
    void runMatrix(const QStringList &caseNames, const QList<TargetKind> &kinds = matrixTargets(),
        const QList<milliseconds> &gaps = {30ms, 60ms})
    {
        forEachTarget(kinds, [&](Target &target) {
            for (const Case &matrixCase : cases()) {
                if (!canType(matrixCase, target) || !caseNames.contains(QString::fromUtf8(matrixCase.name)))
                    continue;
                for (const milliseconds gap : gaps) {
                    const RunOutcome run = runCase(rig->services(), rig->typist(), target, matrixCase, gap);
                    EXPECT_TRUE(run.exact)
                        << target.name().toStdString() << ", " << matrixCase.name << ", " << gap.count()
                        << " ms: expected \"" << escaped(run.expected) << "\", got \"" << escaped(run.got) << "\""
                        << (run.clipboardRestored ? "" : ", the clipboard was not restored") << "; gaps "
                        << gapsOf(run).toStdString();
                }
            }
        });
    }

    // Types " dlmx", the delimiter and "z" into the target.
    void runDelimiters(TargetKind kind, const QStringList &delimiters);

    static Rig *rig;
};

Rig *TypingMatrixTest::rig = nullptr;

TEST_F(TypingMatrixTest, WhatIsTypedOnFollowsTheExpansionInEveryApplication)
{
    runMatrix(
        {QStringLiteral("signature"), QStringLiteral("date"), QStringLiteral("tabKey"), QStringLiteral("farCursor")});
}

// Keys typed while rich content is fetched follow the content, also where
// it is inserted a moment after it is read (GTK 4); keys typed while the
// fill-in panel appears reach its field (or, typed before the keyboard was
// held, follow the expansion).
TEST_F(TypingMatrixTest, RichTextAndFillInAtSpeed)
{
    runMatrix({QStringLiteral("markdown"), QStringLiteral("fillIn")});
    runMatrix({QStringLiteral("fillIn")}, {TargetKind::FirefoxTextarea}, {30ms});
}

// A rendered Markdown list keeps the delimiter that ended its abbreviation,
// as plain text does. The same snippet expanded again in a field that shows
// it already lands as the first did: it is not taken for dropped, and the
// one after it expands too.
TEST_F(TypingMatrixTest, RenderedListsKeepTheDelimiterAndASnippetExpandedAgainLands)
{
    forEachTarget({TargetKind::Gedit, TargetKind::Gtk4Editor}, [](Target &target) {
        for (const milliseconds gap : {30ms, 60ms}) {
            const RunOutcome run = runCase(rig->services(), rig->typist(), target, markdownListCase(), gap);
            EXPECT_TRUE(run.exact) << target.name().toStdString() << ", Markdown list, " << gap.count()
                                   << " ms: expected \"" << escaped(run.expected) << "\", got \"" << escaped(run.got)
                                   << "\"" << (run.clipboardRestored ? "" : ", the clipboard was not restored");
        }
    });
    forEachTarget({TargetKind::QtEditor, TargetKind::Gedit, TargetKind::Gtk4Editor}, [](Target &target) {
        const RunOutcome run = runTheSameSnippetAgain(rig->services(), rig->typist(), target, 800ms);
        EXPECT_TRUE(run.exact) << target.name().toStdString() << ", the same snippet again: expected \""
                               << escaped(run.expected) << "\", got \"" << escaped(run.got) << "\""
                               << (run.clipboardRestored ? "" : ", the clipboard was not restored");
    });
}

// A rich field's accessible text shows each paragraph as one embedded
// object, and tells a caret inside one as standing at it: an expansion typed
// on after a line break, followed by two abbreviations typed on, all expand
// where they were typed, none taken for a dropped paste (which held the keys
// near the hold's ceiling and copied the next), and the user's clipboard
// comes back. Firefox may read the field empty before the paste key and as
// the paragraph's object after it, with the words typed on let go
// meanwhile: nothing that tells the paste dropped.
TEST_F(TypingMatrixTest, ExpansionsAfterALineBreakInARichFieldAllLand)
{
    std::unique_ptr<Target> target;
    ASSERT_NO_FATAL_FAILURE(startTarget(TargetKind::FirefoxContentEditable, target));
    const RunOutcome run = runInARichField(rig->services(), rig->typist(), *target, afterALineBreak());
    std::cout << "Firefox contenteditable, after a line break: " << doneFigure(run).toStdString() << std::endl;
    EXPECT_TRUE(run.exact) << "expected \"" << escaped(run.expected) << "\", got \"" << escaped(run.got) << "\""
                           << (run.clipboardRestored ? "" : ", the clipboard was not restored") << "; gaps "
                           << gapsOf(run).toStdString();
}

// Three words typed on during a slow script, at a brisk pace (all before
// the keyboards are held) and at a person's (some before, some during, some
// after): every key once, in order, after the expansion.
TEST_F(TypingMatrixTest, WordsTypedOnDuringASlowSnippetFollowItWhole)
{
    forEachTarget({TargetKind::QtLineEdit, TargetKind::Gedit, TargetKind::Gtk4Editor, TargetKind::Xterm,
                      TargetKind::FirefoxTextarea},
        [](Target &target) {
            for (const milliseconds gap : {60ms, 150ms, 250ms}) {
                const RunOutcome run = runCase(rig->services(), rig->typist(), target, slowCase(), gap);
                EXPECT_TRUE(run.exact) << target.name().toStdString() << ", " << gap.count() << " ms: expected \""
                                       << escaped(run.expected) << "\", got \"" << escaped(run.got) << "\""
                                       << (run.clipboardRestored ? "" : ", the clipboard was not restored");
            }
        });
}

// A key pressed right after the abbreviation is still down while the paste
// goes out: it is typed once, after the expansion, and never becomes a
// shortcut with the paste's modifier.
TEST_F(TypingMatrixTest, AKeyHeldThroughThePasteIsTypedOnce)
{
    std::unique_ptr<Target> target;
    ASSERT_NO_FATAL_FAILURE(startTarget(TargetKind::QtLineEdit, target));
    const QString earlier = target->earlierText();
    QGuiApplication::clipboard()->setText(QStringLiteral("mine"));
    ASSERT_TRUE(target->prepare(earlier));
    Typist &typist = rig->typist();
    const qint64 uses = useCount(rig->services(), QStringLiteral(";sig"));
    typist.type(QStringLiteral(";sig"), 30ms);
    typist.hold(QStringLiteral("a"));
    ASSERT_TRUE(waitForUse(rig->services(), QStringLiteral(";sig"), uses));
    typist.release(QStringLiteral("a"));
    typist.type(QStringLiteral(" b"), 30ms);
    const QString expected = earlier + QStringLiteral("Best regards, Sama b");
    EXPECT_EQ(target->finalText([&](const QString &text) { return text == expected; }), expected);
    EXPECT_TRUE(waitUntil([] { return QGuiApplication::clipboard()->text() == u"mine"; }, restoreCeiling));
}

// Return pressed right after the abbreviation, while its last key is still
// held, ends the terminal's line after the expansion (or, on a machine too
// busy to hold the keyboard before the Return, leaves the line as typed and
// copies the expansion).
TEST_F(TypingMatrixTest, AReturnRightAfterTheAbbreviationEndsTheLineAfterTheExpansion)
{
    std::unique_ptr<Target> target;
    ASSERT_NO_FATAL_FAILURE(startTarget(TargetKind::Xterm, target));
    for (const milliseconds gap : {30ms, 60ms, 120ms}) {
        const RunOutcome run = runReturnRightAfterAnAbbreviation(rig->services(), rig->typist(), *target, gap);
        EXPECT_EQ(run.got, run.expected) << gap.count() << " ms, the Return " << run.gaps.value(3)
                                         << " ms after the abbreviation"
                                         << (run.copiedInstead ? ", the expansion copied" : "");
    }
}

// A clipboard manager fetches every new clipboard at once; a terminal too
// busy to paste at once fetches late: the paste is the snippet, never what
// the clipboard held before, and that comes back afterwards.
TEST_F(TypingMatrixTest, AClipboardManagersFetchIsNotTheApplicationsPaste)
{
    std::unique_ptr<Target> target;
    ASSERT_NO_FATAL_FAILURE(startTarget(TargetKind::Xterm, target));
    for (const milliseconds stall : {300ms, 500ms, 800ms}) {
        const RunOutcome run = runWithAClipboardManagerAndALateTerminal(rig->services(), rig->typist(), *target, stall);
        EXPECT_TRUE(run.exact) << "stopped for " << stall.count() << " ms: expected \"" << escaped(run.expected)
                               << "\", got \"" << escaped(run.got) << "\""
                               << (run.clipboardRestored ? "" : ", the clipboard was not restored");
    }
}

// A clipboard owner that never answers costs the expansion a moment, not
// seconds: the keys typed on, a Return among them, follow the snippet.
TEST_F(TypingMatrixTest, AClipboardOwnerThatDoesNotAnswerDelaysNothing)
{
    std::unique_ptr<Target> target;
    ASSERT_NO_FATAL_FAILURE(startTarget(TargetKind::QtEditor, target));
    const RunOutcome run = runWithAStoppedClipboardOwner(rig->services(), rig->typist(), *target);
    EXPECT_TRUE(run.exact) << "expected \"" << escaped(run.expected) << "\" (or it copied), got \""
                           << escaped(run.got) << "\"";
}

// Stopped owners of both selections cost a fast typist nothing: the snippet
// is typed, the keys typed meanwhile after it.
TEST_F(TypingMatrixTest, StoppedOwnersOfBothSelectionsDoNotMakeAFastTypistsSnippetACopy)
{
    std::unique_ptr<Target> target;
    ASSERT_NO_FATAL_FAILURE(startTarget(TargetKind::QtEditor, target));
    const RunOutcome run = runFastWithStoppedOwnersOfBothSelections(rig->services(), rig->typist(), *target);
    EXPECT_TRUE(run.exact) << "expected \"" << escaped(run.expected) << "\", got \"" << escaped(run.got) << "\"";
}

// A copy right before a slow snippet, typed on: the clipboard history holds
// what the user copied, never what the expansion pasted or put back.
TEST_F(TypingMatrixTest, TheHistoryHoldsOnlyTheUsersCopiesAroundSlowSnippets)
{
    std::unique_ptr<Target> target;
    ASSERT_NO_FATAL_FAILURE(startTarget(TargetKind::QtEditor, target));
    const RunOutcome run = runCopiesRightBeforeASlowSnippet(rig->services(), rig->typist(), *target, 10);
    EXPECT_TRUE(run.exact) << "expected \"" << escaped(run.expected) << "\", got \"" << escaped(run.got) << "\"";
}

// What the user copied in Firefox comes back whole after an expansion in a
// terminal: rich text with bold words and an emoji, every form Firefox
// offered on the clipboard and the primary selection, byte for byte.
TEST_F(TypingMatrixTest, EveryFormOfAFirefoxCopyComesBackAfterAnExpansion)
{
    std::unique_ptr<Target> terminal;
    ASSERT_NO_FATAL_FAILURE(startTarget(TargetKind::Xterm, terminal));
    FirefoxTarget firefox(DesktopSession::shared(), rig->services(), rig->typist(), FirefoxTarget::richTextPage(),
        QStringLiteral("matrix-firefox-rich-text"));
    ASSERT_TRUE(firefox.startFailure().isEmpty()) << firefox.startFailure().toStdString();
    const RunOutcome run
        = runAnExpansionAfterACopy(rig->services(), rig->typist(), *terminal, [&] { return firefox.copyTheField(); });
    EXPECT_TRUE(run.exact) << "expected \"" << escaped(run.expected) << "\", got \"" << escaped(run.got) << "\"";
}

// Text copied in gedit, from 300 KB (sent in pieces) to 8 MB, after larger
// copies by xclip whose reads were cut short, comes back whole on both
// selections after an expansion in a terminal; the history holds it whole
// where it is within the history's limit.
// Disabled until it has held 30 runs under stress-ng --cpu 8: gedit's own
// rich-text form (application/x-gtk-text-buffer-rich-text) of the 600 KB
// selection differed by 243 bytes between a read right after the copy and
// the expansion's, twice in 12 runs (load 11 to 40); the first is now read
// once the terminal has the focus, and the row held 22 runs since (load 9
// to 20).
TEST_F(TypingMatrixTest, DISABLED_ALargeCopyInGeditComesBackWholeAfterAnExpansion)
{
    std::unique_ptr<Target> terminal;
    ASSERT_NO_FATAL_FAILURE(startTarget(TargetKind::Xterm, terminal));
    const QTemporaryDir folder;
    for (const qsizetype size : {300 * 1024, 600 * 1024, 2 * 1024 * 1024, 8 * 1024 * 1024}) {
        // Printable lines of 80 characters, a line break between them (gedit
        // would hide one at the end).
        QRandomGenerator random {quint32(size)};
        QString text(size, Qt::Uninitialized);
        for (qsizetype index = 0; index < size; ++index) {
            const bool lineBreak = index % 81 == 80 && index + 1 < size;
            text[index] = lineBreak ? QChar(u'\n') : QChar(char16_t(u' ' + random.bounded(95)));
        }
        const QString path = folder.filePath(QStringLiteral("matrix-gedit-%1.txt").arg(size));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) == size);
        file.close();
        GeditDocument gedit(DesktopSession::shared(), rig->services(), rig->typist(), path);
        ASSERT_TRUE(gedit.startFailure().isEmpty()) << gedit.startFailure().toStdString();
        const RunOutcome run = runAnExpansionAfterALargeCopy(
            rig->services(), rig->typist(), *terminal, text, [&] { return gedit.copyTheField(); });
        EXPECT_TRUE(run.exact) << size << " bytes: expected \"" << escaped(run.expected) << "\", got \""
                               << escaped(run.got) << "\"";
    }
}

// A clipboard manager that honours only KDE's hint asks for it after the
// paste's text: once it has been seen asking, a paste stays its own until
// it asks, so the manager skips it.
TEST_F(TypingMatrixTest, AManagerThatHonoursOnlyTheKdeHintSkipsThePaste)
{
    std::unique_ptr<Target> terminal;
    ASSERT_NO_FATAL_FAILURE(startTarget(TargetKind::Xterm, terminal));
    const RunOutcome run = runWithAManagerThatHonoursOnlyTheKdeHint(rig->services(), rig->typist(), *terminal, 500ms);
    EXPECT_TRUE(run.exact) << "expected \"" << escaped(run.expected) << "\", got \"" << escaped(run.got) << "\"";
}

// A picture copied in Firefox comes back whole after an expansion in a
// terminal: Firefox answers its many forms (a 10 MB PNG, a JPEG, three
// BMPs), each encoded anew, when asked for them together, and every form it
// gave is offered again byte for byte. Text is selected elsewhere after the
// copy: Firefox puts the picture on the primary selection too, and leaves
// one of two such requests unanswered at times. Firefox makes every form
// before it answers (2.5 s idle, 6 to 7 s at a load near 15, 12 to 26 s
// near 30), within the snapshot's total.
// Disabled while it fails on a heavily loaded machine: at times Firefox is
// busy past the limit that tells a stopped program when the expansion asks
// for its forms, though it answered at once just before, and the picture
// is not put back (3 of 51 runs at a load of 30 to 60).
TEST_F(TypingMatrixTest, DISABLED_EveryFormOfAPictureCopiedInFirefoxComesBackAfterAnExpansion)
{
    std::unique_ptr<Target> terminal;
    ASSERT_NO_FATAL_FAILURE(startTarget(TargetKind::Xterm, terminal));
    const QTemporaryDir folder;
    const QString page = FirefoxTarget::writePicturePage(folder.path());
    ASSERT_FALSE(page.isEmpty());
    FirefoxTarget firefox(
        DesktopSession::shared(), rig->services(), rig->typist(), page, QStringLiteral("matrix-firefox-picture"));
    ASSERT_TRUE(firefox.startFailure().isEmpty()) << firefox.startFailure().toStdString();
    const RunOutcome run = runAnExpansionAfterACopy(
        rig->services(), rig->typist(), *terminal, [&] { return firefox.copyThePicture(); },
        PrimaryAfterTheCopy::selectedElsewhere);
    EXPECT_TRUE(run.exact) << "expected \"" << escaped(run.expected) << "\", got \"" << escaped(run.got) << "\"";
}

// Return at a shell's prompt right after a delimiter abbreviation has sent
// the line: bash runs it as typed, and nothing is deleted or pasted at the
// next prompt.
TEST_F(TypingMatrixTest, ReturnAfterAnAbbreviationAtAShellsPromptRunsTheLineAsTyped)
{
    const std::unique_ptr<Target> shell = makeShellTarget(*rig);
    ASSERT_TRUE(shell->startFailure().isEmpty()) << shell->startFailure().toStdString();
    for (const milliseconds gap : {30ms, 120ms}) {
        const RunOutcome run = runReturnAfterAnAbbreviationInAShell(rig->services(), rig->typist(), *shell, gap);
        EXPECT_TRUE(run.exact) << gap.count() << " ms: expected \"" << escaped(run.expected) << "\", got \""
                               << escaped(run.got) << "\"";
    }
}

// The second abbreviation is completed while the first expansion is still
// finishing: both expand, and the clipboard comes back once, at the end. So
// do twelve typed back to back at a brisk typist's pace, in a multi-line
// field of each toolkit, in a terminal and in Firefox.
TEST_F(TypingMatrixTest, AnAbbreviationCompletedWhileTheLastOneFinishesExpandsToo)
{
    std::unique_ptr<Target> target;
    ASSERT_NO_FATAL_FAILURE(startTarget(TargetKind::QtLineEdit, target));
    for (const milliseconds after : {100ms, 200ms, 300ms}) {
        const QString earlier = target->earlierText();
        QGuiApplication::clipboard()->setText(QStringLiteral("mine"));
        ASSERT_TRUE(target->prepare(earlier));
        Typist &typist = rig->typist();
        typist.type(QStringLiteral(";sig"), 30ms);
        const QString once = earlier + QStringLiteral("Best regards, Sam");
        ASSERT_EQ(target->finalText([&](const QString &text) { return text == once; }), once);
        // The user goes on typing after a short look at the expansion.
        typist.type(QStringLiteral(" ;sig"), 30ms, after);
        const QString twice = once + QStringLiteral(" Best regards, Sam");
        EXPECT_EQ(target->finalText([&](const QString &text) { return text == twice; }), twice)
            << after.count() << " ms after the first";
        EXPECT_TRUE(waitUntil(
            [] {
                return QGuiApplication::clipboard()->text() == u"mine"
                    && !rig->services().engine().activeExpansionSession();
            },
            5s));
    }
    forEachTarget({TargetKind::QtEditor, TargetKind::GtkTextView, TargetKind::Gedit, TargetKind::Gtk4Editor,
                      TargetKind::Xterm, TargetKind::FirefoxTextarea},
        [](Target &typedIn) {
            const RunOutcome run = runBackToBack(rig->services(), rig->typist(), typedIn, backToBackGap);
            const std::string name = typedIn.name().toStdString() + ", back to back: ";
            std::cout << name << backToBackFigures(run).toStdString() << std::endl;
            EXPECT_TRUE(run.exact) << name << "expected \"" << escaped(run.expected) << "\", got \"" << escaped(run.got)
                                   << "\"" << (run.clipboardRestored ? "" : ", the clipboard was not restored") << "; "
                                   << backToBackFigures(run).toStdString() << "; gaps " << gapsOf(run).toStdString();
        });
}

// A snippet worked out while the user clicks into another application (and
// perhaps types there and clicks back) or into the field typed in, or while
// another program takes the keyboard, lands nowhere: the abbreviation
// stays as typed, the other program gets no key of ours, and the expansion
// is on the clipboard.
TEST_F(TypingMatrixTest, AnExpansionReadyWhenTheKeyboardIsElsewhereIsCopied)
{
    std::unique_ptr<Target> typedIn;
    std::unique_ptr<Target> other;
    ASSERT_NO_FATAL_FAILURE(startTarget(TargetKind::QtLineEdit, typedIn));
    ASSERT_NO_FATAL_FAILURE(startTarget(TargetKind::QtEditor, other));
    for (const KeyboardElsewhere where :
        {KeyboardElsewhere::clickIntoAnotherApplication, KeyboardElsewhere::anotherProgramsGrab,
            KeyboardElsewhere::typeElsewhereAndComeBack, KeyboardElsewhere::clickIntoTheFieldTypedIn}) {
        const ElsewhereOutcome outcome = runKeyboardElsewhere(rig->services(), rig->typist(), *typedIn, *other, where);
        EXPECT_TRUE(outcome.isGood()) << nameOf(where).toStdString() << ": " << outcome.miss.toStdString();
    }
}

// A snippet with nothing to paste deletes the abbreviation as any other
// does, only where it saw it typed: the keys typed on follow what it types,
// and a click into another application while it is worked out leaves both
// fields as they were.
TEST_F(TypingMatrixTest, ASnippetWithNothingToPasteDeletesOnlyWhatItSaw)
{
    std::unique_ptr<Target> typedIn;
    std::unique_ptr<Target> other;
    ASSERT_NO_FATAL_FAILURE(startEditorAndLine(typedIn, other));
    for (const NothingToPaste snippet :
        {NothingToPaste::emptyScript, NothingToPaste::keysOnly, NothingToPaste::emptyClipboard}) {
        Miss miss = runNothingToPasteTypedOn(rig->services(), rig->typist(), *typedIn, snippet);
        EXPECT_TRUE(miss.isEmpty()) << nameOf(snippet).toStdString() << ", typed on: " << miss.toStdString();
        miss = runNothingToPasteWithTheFocusMoved(rig->services(), rig->typist(), *typedIn, *other, snippet);
        EXPECT_TRUE(miss.isEmpty()) << nameOf(snippet).toStdString() << ", the focus moved: " << miss.toStdString();
    }
}

// A Backspace, an arrow or a Return right after the delimiter, while the
// snippet is worked out briefly (its insertion starts early) or long (late):
// the snippet is typed and the key follows it, or the key acts on the
// abbreviation as typed and the snippet is copied. Never a character
// deleted that the insertion did not see.
TEST_F(TypingMatrixTest, AKeyThatDidMoreThanAddTextRightAfterTheDelimiterIsNeverOvertaken)
{
    std::unique_ptr<Target> target;
    ASSERT_NO_FATAL_FAILURE(startTarget(TargetKind::QtEditor, target));
    for (const bool late : {false, true}) {
        for (const EditKey key : {EditKey::backspace, EditKey::left, EditKey::returnKey}) {
            const Miss miss = runEditKeyRightAfterTheDelimiter(rig->services(), rig->typist(), *target, key, late);
            EXPECT_TRUE(miss.isEmpty()) << nameOf(key).toStdString() << (late ? ", late start: " : ", early start: ")
                                        << miss.toStdString();
        }
    }
}

// Keys typed outside the fill-in panel while it waits are the user's, where
// they were typed: in another window they stay there; in the field typed
// in, after a click that may have moved its caret, the snippet is copied.
TEST_F(TypingMatrixTest, KeysTypedElsewhereWhileAFillInWaitsStayWhereTheyWereTyped)
{
    std::unique_ptr<Target> editor;
    std::unique_ptr<Target> line;
    ASSERT_NO_FATAL_FAILURE(startEditorAndLine(editor, line));
    // The panel stands over the editor: the line is the field clicked into.
    Miss miss = runFillInWithTypingElsewhere(
        rig->services(), rig->typist(), *editor, *line, TypedWhileFillInWaits::inAnotherWindow);
    EXPECT_TRUE(miss.isEmpty()) << "typed into another window: " << miss.toStdString();
    miss = runFillInWithTypingElsewhere(
        rig->services(), rig->typist(), *line, *editor, TypedWhileFillInWaits::inTheFieldTypedIn);
    EXPECT_TRUE(miss.isEmpty()) << "typed into the field typed in: " << miss.toStdString();
}

// The delimiter that completed the abbreviation is kept, after the
// expansion; the next key follows it. (Return in a one-line field sends the
// field and expands nothing.)
TEST_F(TypingMatrixTest, TheDelimiterTypedIsKept)
{
    struct Delimiters
    {
        TargetKind kind;
        QStringList delimiters;
    };
    for (const auto &[kind, delimiters] : {Delimiters {TargetKind::QtEditor,
                                               {QStringLiteral(" "), QStringLiteral(","), QStringLiteral("."),
                                                   QStringLiteral(";"), QStringLiteral("\n")}},
             Delimiters {TargetKind::QtLineEdit, {QStringLiteral(" ")}}}) {
        runDelimiters(kind, delimiters);
    }
}

// CopyQ announces focus on its hidden list and menu at every copy, the
// expansions' own pastes among them: expansions right after a copy, one
// after another in the same window, and back to back all land where they
// were typed, none refused. Its history never takes in one of the pastes.
TEST_F(TypingMatrixTest, ExpansionsLandBesideAClipboardManagerOnTheAccessibilityBus)
{
    const RunningCopyQ copyQ(rig->services());
    ASSERT_TRUE(copyQ.startFailure().isEmpty()) << copyQ.startFailure().toStdString();
    const Case &signature = cases().constFirst();
    forEachTarget({TargetKind::Gedit, TargetKind::FirefoxTextarea}, [&](Target &target) {
        const std::string name = target.name().toStdString();
        for (int run = 1; run <= 3; ++run) {
            const RunOutcome outcome = runCase(rig->services(), rig->typist(), target, signature, 30ms);
            EXPECT_TRUE(outcome.exact) << name << ", expansion " << run << " after a copy: expected \""
                                       << escaped(outcome.expected) << "\", got \"" << escaped(outcome.got) << "\"";
        }
        const RunOutcome backToBack = runBackToBack(rig->services(), rig->typist(), target, backToBackGap);
        EXPECT_TRUE(backToBack.exact) << name << ", back to back: expected \"" << escaped(backToBack.expected)
                                      << "\", got \"" << escaped(backToBack.got) << "\"; "
                                      << backToBackFigures(backToBack).toStdString();
    });
    const QStringList history = copyQ.history();
    EXPECT_FALSE(history.contains(QString::fromUtf8(signature.expansion)))
        << "CopyQ's history holds a paste: " << history.join(QStringLiteral(" | ")).toStdString();
}

void TypingMatrixTest::runDelimiters(TargetKind kind, const QStringList &delimiters)
{
    std::unique_ptr<Target> target;
    ASSERT_NO_FATAL_FAILURE(startTarget(kind, target));
    for (const QString &delimiter : delimiters) {
        const QString earlier = target->earlierText();
        ASSERT_TRUE(target->prepare(earlier));
        Typist &typist = rig->typist();
        const qint64 uses = useCount(rig->services(), delimitedAbbreviation);
        // After a space: an abbreviation starts a word.
        typist.type(QStringLiteral(" ") + delimitedAbbreviation, 30ms);
        if (delimiter == u"\n")
            typist.press(QStringLiteral("Return"));
        else
            typist.type(delimiter, 30ms);
        ASSERT_TRUE(waitForUse(rig->services(), delimitedAbbreviation, uses));
        typist.type(QStringLiteral("z"), 30ms);
        const QString typedDelimiter = delimiter == u"\n" && !target->isMultiLine() ? QString() : delimiter;
        const QString expected = earlier + QStringLiteral(" delimited") + typedDelimiter + QStringLiteral("z");
        EXPECT_EQ(target->finalText([&](const QString &text) { return text == expected; }), expected)
            << "delimiter " << QString(delimiter).replace(u'\n', QStringLiteral("\\n")).toStdString();
    }
}

} // namespace
