#include "base/UserDefaults.h"
#include "clipboard/ClipboardHistoryCipher.h"
#include "clipboard/ClipboardHistoryPersistenceWriter.h"
#include "clipboard/ClipboardHistoryService.h"
#include "expansion/InsertionPacer.h"
#include "expansion/InsertionPool.h"
#include "expansion/TextInserter.h"
#include "platform/linux/LibsecretSecretStore.h"
#include "platform/linux/X11KeySynthesizer.h"
#include "platform/linux/X11Pasteboard.h"
#include "platform/linux/X11Workspace.h"
#include "storage/KeychainHelper.h"
#include "testsupport/IsolatedDataTest.h"
#include "testsupport/TypingTarget.h"
#include "ui/panels/ClipboardHistoryPanel.h"
#include "ui/panels/ClipboardHistoryView.h"
#include "ui/panels/ClipboardHistoryViewModel.h"
#include "ui/panels/ClipboardHistoryWindowController.h"

#include <QDir>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <iostream>

// Xlib's macros clash with Qt's names: the desktop fixture, which brings
// X11, comes last.
#include "../HostProgram.h"
#include "../OpenboxTest.h"
#include "../RecordingTerminal.h"

namespace {

using Selection = Pasteboard::Selection;
const QString field = QStringLiteral("textField");

// The clipboard history over the desktop's clipboard, with the typing target
// in front under openbox and the history's key in the test's keyring.
class ClipboardHistoryEndToEndTest : public OpenboxTestOn<IsolatedDataTest>
{
protected:
    void SetUp() override
    {
        OpenboxTestOn::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        pasteboard = X11Pasteboard::create();
        workspace = X11Workspace::create();
        keys = X11KeySynthesizer::create();
        ASSERT_TRUE(pasteboard && workspace && keys);
        inserter = std::make_unique<TextInserter>(
            TextInserter::Collaborators {*pasteboard, keys.get(), workspace.get(), nullptr, nullptr},
            std::make_unique<SteadyInsertionPacer>());
        target = std::make_unique<TypingTarget>(session);
        ASSERT_TRUE(target->startFailure().isEmpty()) << target->startFailure().toStdString();
        ASSERT_TRUE(focusTarget(*target, field));
        ASSERT_TRUE(waitUntil([this] { return frontmostWindow() == target->windowId(); }));
        startService();
    }

    void TearDown() override
    {
        controller.reset();
        insertions.end();
        inserter.reset();
        service.reset();
        for (auto &owner : owners)
            owner.reset();
        target.reset();
        OpenboxTestOn::TearDown();
    }

    void startService()
    {
        service.reset();
        // One writer per service, as in the program: a writer counts the
        // generations of the one service that writes through it.
        writer = std::make_unique<ClipboardHistoryPersistenceWriter>(cipher);
        service = std::make_unique<ClipboardHistoryService>(ClipboardHistoryService::Collaborators {
            .pasteboard = *pasteboard,
            .workspace = *workspace,
            .writer = *writer,
            .cipher = cipher,
            .defaults = defaults,
            .historyFile = dataPath(QStringLiteral("clipboard-history.json")),
        });
        ASSERT_TRUE(waitUntil([this] { return service->isHydrated(); }));
    }

    // The program's road for a pick: the insertion pastes it, off the main
    // thread, into the window it was made for.
    ClipboardHistoryWindowController::PastePick pasteThroughTheInsertion()
    {
        return [this](QString text, quint64 window) { return pasteOffTheMainThread(std::move(text), window); };
    }
    QCoro::Task<bool> pasteOffTheMainThread(QString text, quint64 window)
    {
        TextInserter *running = inserter.get();
        // Named, not a temporary of the co_await: g++ 12 destroys a capturing
        // lambda made inside a co_await expression twice.
        std::function<bool()> work = [running, text, window] { return running->paste(plainTextContent(text), window); };
        co_await insertions.run(std::move(work));
        co_return !running->takeCopiedInstead();
    }
    void makeController()
    {
        controller
            = std::make_unique<ClipboardHistoryWindowController>(*service, *workspace, pasteThroughTheInsertion());
    }

    quint64 frontmostWindow() const
    {
        const std::optional<RunningApplication> &frontmost = workspace->frontmostApplication();
        return frontmost ? frontmost->windowId : 0;
    }

    // Waits until the clipboard's count moves past `before`, then polls.
    bool pollAfterChange(quint64 before)
    {
        if (!waitUntil([&] { return pasteboard->changeCount() != before; }))
            return false;
        service->pollPasteboard();
        return waitUntil([&] { return !service->isCapturing(); });
    }

    // xclip owns the clipboard with the text in one format; the service
    // looks when the test polls.
    bool copyWithXclip(const QByteArray &bytes, const QString &format = {})
    {
        const quint64 before = pasteboard->changeCount();
        startXclip(bytes, format);
        return pollAfterChange(before);
    }
    void startXclip(const QByteArray &bytes, const QString &format = {})
    {
        auto xclip = std::make_unique<QProcess>();
        xclip->setProcessEnvironment(session.environment());
        QStringList arguments {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard")};
        if (!format.isEmpty())
            arguments << QStringLiteral("-t") << format;
        xclip->start(QStringLiteral("xclip"), arguments);
        xclip->write(bytes);
        xclip->closeWriteChannel();
        xclipProcesses.push_back(std::move(xclip));
    }

    // Our small Qt client owns the clipboard with text, HTML and the formats.
    bool copyWithOwner(const QString &text, const QList<QPair<QString, QByteArray>> &formats = {})
    {
        auto &owner = owners.emplace_back(
            std::make_unique<HostProgram>(QStringLiteral(VERBATIX_CLIPBOARD_OWNER), session.environment()));
        if (owner->take(QStringLiteral("ready")).isEmpty())
            return false;
        QByteArray command = "offer " + QUrl::toPercentEncoding(text) + ' '
            + QUrl::toPercentEncoding(QStringLiteral("text/html=<b>") + text + QStringLiteral("</b>"));
        for (const auto &[format, value] : formats)
            command += ' ' + QUrl::toPercentEncoding(format.toUtf8() + '=' + value);
        const quint64 before = pasteboard->changeCount();
        owner->send(command);
        return !owner->take(QStringLiteral("offered")).isEmpty() && pollAfterChange(before);
    }

    // Each key held down for 80 ms, as a person presses it.
    void pressHeld(const QStringList &keyNames)
    {
        QStringList arguments;
        for (const QString &name : keyNames)
            arguments << QStringLiteral("keydown") << name << QStringLiteral("sleep") << QStringLiteral("0.08")
                      << QStringLiteral("keyup") << name << QStringLiteral("sleep") << QStringLiteral("0.03");
        run(QStringLiteral("xdotool"), arguments);
    }

    QStringList contents() const
    {
        QStringList texts;
        for (const ClipboardHistoryItem &item : service->history())
            texts.append(item.content);
        return texts;
    }

    void screenshot(QWidget *window, const QString &state)
    {
        const QString path
            = QCoreApplication::applicationDirPath() + QStringLiteral("/clipboard-history-panel-%1.png").arg(state);
        EXPECT_TRUE(window->grab().save(path));
        std::cout << "screenshot: " << path.toStdString() << std::endl;
    }

    std::unique_ptr<X11Pasteboard> pasteboard;
    std::unique_ptr<X11Workspace> workspace;
    std::unique_ptr<X11KeySynthesizer> keys;
    std::unique_ptr<TypingTarget> target;
    LibsecretSecretStore secrets;
    KeychainHelper keychain {secrets};
    ClipboardHistoryCipher cipher {keychain};
    std::unique_ptr<ClipboardHistoryPersistenceWriter> writer;
    UserDefaults defaults {defaultsFile()};
    std::unique_ptr<ClipboardHistoryService> service;
    std::unique_ptr<TextInserter> inserter;
    InsertionPool insertions;
    std::unique_ptr<ClipboardHistoryWindowController> controller;
    std::vector<std::unique_ptr<QProcess>> xclipProcesses;
    std::vector<std::unique_ptr<HostProgram>> owners;
};

TEST_F(ClipboardHistoryEndToEndTest, recordsTextOfOtherProgramsWithTheFrontmostApplication)
{
    ASSERT_TRUE(copyWithXclip("copied by xclip"));
    ASSERT_EQ(contents(), QStringList {QStringLiteral("copied by xclip")});
    EXPECT_EQ(service->history().first().sourceAppBundleId, workspace->frontmostApplication()->bundleId);
    EXPECT_TRUE(service->history().first().sourceAppName.has_value());

    ASSERT_TRUE(copyWithOwner(QStringLiteral("plain from Qt")));
    EXPECT_EQ(contents().first(), QStringLiteral("plain from Qt"));
}

TEST_F(ClipboardHistoryEndToEndTest, recordsACopyAsTheDisplayAnnouncesIt)
{
    service->startMonitoring();
    startXclip("announced by the display");
    EXPECT_TRUE(waitUntil([this] { return contents() == QStringList {QStringLiteral("announced by the display")}; }))
        << contents().join(u'|').toStdString();
}

TEST_F(ClipboardHistoryEndToEndTest, recordsNothingWithoutTextOrBesideAMarker)
{
    ASSERT_TRUE(copyWithXclip("<b>only html</b>", QStringLiteral("text/html")));
    ASSERT_TRUE(copyWithXclip(QByteArray("\x89PNG\r\n\x1a\n", 8), QStringLiteral("image/png")));
    ASSERT_TRUE(copyWithOwner(QStringLiteral("hunter2"), {{QStringLiteral("x-kde-passwordManagerHint"), "secret"}}));
    ASSERT_TRUE(copyWithOwner(QStringLiteral("hunter3"), {{QStringLiteral("org.nspasteboard.ConcealedType"), {}}}));
    EXPECT_TRUE(service->history().isEmpty()) << contents().join(u'|').toStdString();
}

TEST_F(ClipboardHistoryEndToEndTest, neverRecordsItsOwnWritesAndPastesIntoTheTarget)
{
    ASSERT_TRUE(copyWithXclip("first copy"));
    ASSERT_TRUE(copyWithXclip("second copy"));
    const ClipboardHistoryItem older = service->history().last();
    service->paste(older);
    const ClipboardHistoryWindowController::PastePick paste = pasteThroughTheInsertion();
    paste(older.content, target->windowId());
    EXPECT_TRUE(target->waitForText(field, QStringLiteral("first copy")));
    service->pollPasteboard();
    EXPECT_EQ(contents(), (QStringList {QStringLiteral("first copy"), QStringLiteral("second copy")}));

    // An insertion's own write while recording is suspended.
    service->suspendRecording();
    const quint64 before = pasteboard->changeCount();
    ASSERT_TRUE(pasteboard->write(Selection::clipboard, plainTextContent(QStringLiteral("inserted text"))));
    EXPECT_NE(pasteboard->changeCount(), before);
    service->pollPasteboard();
    service->resumeRecording(QStringLiteral("inserted text"));
    service->pollPasteboard();
    EXPECT_EQ(contents().size(), 2);
}

TEST_F(ClipboardHistoryEndToEndTest, theFileHoldsNoClearTextAndATamperedFileIsKeptAside)
{
    const QString marker = QStringLiteral("MARKER-e2e-9c41");
    ASSERT_TRUE(copyWithXclip(marker.toUtf8()));
    service->flushForTermination();
    const QString file = dataPath(QStringLiteral("clipboard-history.json"));
    QByteArray sealed = readFile(file);
    ASSERT_TRUE(ClipboardHistoryCipher::isEncrypted(sealed));
    EXPECT_FALSE(sealed.contains(marker.toUtf8()));

    sealed[40] = char(sealed[40] ^ 0x01);
    writeFile(file, sealed);
    startService();
    const QStringList aside
        = QDir(dataFolder()).entryList({QStringLiteral("clipboard-history-unreadable-*.json")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readFile(dataPath(aside.first())), sealed);
    EXPECT_EQ(service->persistenceErrorMessage(),
        QStringLiteral("Clipboard history could not be decoded and was preserved at %1.").arg(dataPath(aside.first())));
    ASSERT_TRUE(copyWithXclip("after tampering"));
    service->flushForTermination();
    EXPECT_TRUE(ClipboardHistoryCipher::isEncrypted(readFile(file)));

    // The key leaves the keyring: the file no longer opens and is kept too.
    keychain.remove(QString::fromLatin1(ClipboardHistoryCipher::keyAccount));
    startService();
    EXPECT_EQ(
        QDir(dataFolder()).entryList({QStringLiteral("clipboard-history-unreadable-*.json")}, QDir::Files).size(), 2);
    EXPECT_TRUE(service->history().isEmpty());
}

TEST_F(ClipboardHistoryEndToEndTest, thePanelPastesBackIntoTheApplicationTheUserCameFrom)
{
    ASSERT_TRUE(copyWithXclip("chosen from the panel"));
    ASSERT_TRUE(copyWithOwner(QStringLiteral("newest copy")));
    makeController();
    const QSignalSpy copiedInstead(controller.get(), &ClipboardHistoryWindowController::copiedInstead);
    controller->showPanel();
    ClipboardHistoryPanel *panel = controller->panel();
    ASSERT_TRUE(waitUntil([&] { return activeWindow() == panel->winId(); })) << "the window manager made it active";
    ASSERT_TRUE(waitUntil([&] { return panel->view().searchField()->hasFocus(); }));
    // As a user's keys would come: after the workspace has seen the panel in
    // front, so that the hand-back waits for the target's window.
    ASSERT_TRUE(waitUntil([&] { return frontmostWindow() == panel->winId(); }));
    screenshot(panel, QStringLiteral("openbox-list"));

    run(QStringLiteral("xdotool"),
        {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("Down"),
            QStringLiteral("Return")});
    EXPECT_TRUE(target->waitForText(field, QStringLiteral("chosen from the panel")))
        << (copiedInstead.isEmpty() ? "the paste key was sent" : "the hand-back gave up and copied instead");
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(activeWindow(), target->windowId());
    service->pollPasteboard();
    EXPECT_EQ(contents().first(), QStringLiteral("chosen from the panel"));
    EXPECT_EQ(contents().size(), 2);
}

// xterm types a control character on Ctrl+V and pastes the primary selection
// on Shift+Insert.
TEST_F(ClipboardHistoryEndToEndTest, thePanelPastesBackIntoATerminal)
{
    ASSERT_TRUE(copyWithXclip("echo chosen"));
    ASSERT_TRUE(copyWithOwner(QStringLiteral("newest copy")));
    const RecordingTerminal xterm(session);
    onWindowOfClass(QStringLiteral("XTerm"), QStringLiteral("windowactivate"));
    ASSERT_TRUE(waitUntil([&] {
        const std::optional<RunningApplication> &frontmost = workspace->frontmostApplication();
        return frontmost && frontmost->isTerminalEmulator;
    }));
    makeController();
    controller->showPanel();
    ClipboardHistoryPanel *panel = controller->panel();
    ASSERT_TRUE(waitUntil([&] { return frontmostWindow() == panel->winId(); }));
    ASSERT_TRUE(waitUntil([&] { return panel->view().searchField()->hasFocus(); }));

    pressHeld({QStringLiteral("Down"), QStringLiteral("Return")});
    EXPECT_TRUE(waitUntil([&] { return !panel->isVisible(); }));
    ASSERT_TRUE(waitUntil([&] {
        const std::optional<RunningApplication> &frontmost = workspace->frontmostApplication();
        return frontmost && frontmost->isTerminalEmulator && pasteboard->fetches(Selection::primary).answered > 0;
    })) << "the terminal fetched the primary selection";
    pressHeld({QStringLiteral("Return")});
    EXPECT_TRUE(xterm.waitForTyped("echo chosen\n")) << "typed: " << xterm.typed().toStdString();
}

} // namespace
