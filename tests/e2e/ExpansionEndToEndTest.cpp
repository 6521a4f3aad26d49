#include "storage/PersistenceService.h"
#include "testsupport/IsolatedDataTest.h"
#include "testsupport/SnippetFixtures.h"
#include "testsupport/TypingTarget.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

// Xlib's macros clash with Qt's names: the desktop fixture, which brings
// X11, comes last.
#include "HostProgram.h"
#include "OpenboxTest.h"

namespace {

using SnippetFixtures::snippet;

Snippet immediate(const QString &abbreviation, const QString &content)
{
    Snippet s = snippet(abbreviation, content);
    s.triggerMode = TriggerMode::Immediate;
    return s;
}

// The library every case types from.
QList<Snippet> fixtureLibrary()
{
    return {
        immediate(QStringLiteral(";sig"), QStringLiteral("best regards")),
        immediate(QStringLiteral(";mail"),
            QStringLiteral("Dear {{input:Name}}, {{select:warm,formal}}{{optional:PS}} P.S.{{/optional}}")),
    };
}

// Typing with xdotool into the typing target and into xterm, on an openbox
// desktop, while the application's services run in a host program over
// every Linux back end.
class ExpansionEndToEndTest : public OpenboxTestOn<IsolatedDataTest>
{
protected:
    void SetUp() override
    {
        OpenboxTestOn::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        run(QStringLiteral("setxkbmap"), {QStringLiteral("us")});
        PersistenceService files;
        ASSERT_FALSE(files.saveSnippets(fixtureLibrary()));

        target = std::make_unique<TypingTarget>(session);
        ASSERT_TRUE(target->startFailure().isEmpty()) << target->startFailure().toStdString();
        run(QStringLiteral("xdotool"),
            {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(target->windowId())});
        QProcessEnvironment environment = session.environment();
        environment.insert(QStringLiteral("VERBATIX_DATA_DIR"), dataFolder());
        environment.insert(QStringLiteral("VERBATIX_JSRUNNER_PATH"), QStringLiteral(VERBATIX_JSRUNNER));
        host = std::make_unique<HostProgram>(QStringLiteral(VERBATIX_ENGINE_HOST), environment);
        ASSERT_FALSE(host->take(QStringLiteral("ready"), std::chrono::seconds(60)).isEmpty())
            << host->reports().join(u" | ").toStdString();
    }

    void TearDown() override
    {
        host.reset();
        target.reset();
        OpenboxTestOn::TearDown();
    }

    // Empties a field of the target and focuses it, until the host has seen
    // the focus arrive there: the target joins the accessibility bus in the
    // background, so a first focus change may go unreported.
    void prepare(const QString &field)
    {
        ASSERT_TRUE(target->setText(field, QString()));
        const QString role
            = field == u"passwordField" ? QStringLiteral("focus password%20text ") : QStringLiteral("focus text ");
        const QString seen = role + QString::number(target->processId());
        for (int attempt = 0; attempt < 5; ++attempt) {
            host->discard(QStringLiteral("focus"));
            ASSERT_TRUE(target->focus(QStringLiteral("window")));
            ASSERT_TRUE(target->focus(field));
            if (!host->take(seen, std::chrono::seconds(3)).isEmpty())
                return;
        }
        FAIL() << "the host never saw the focus in " << field.toStdString();
    }

    void type(const QString &keys)
    {
        run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), keys});
    }

    void key(const QString &keys)
    {
        run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40"), keys});
    }

    qint64 useCount(const QString &abbreviation)
    {
        const QByteArray encoded = QUrl::toPercentEncoding(abbreviation);
        host->send("count " + encoded);
        const QString reply = host->take(QStringLiteral("count %1 ").arg(QString::fromLatin1(encoded)));
        return reply.isEmpty() ? -2 : reply.section(u' ', 2).toLongLong();
    }

    bool clipboardRestored()
    {
        return waitUntil([&] { return target->clipboardText() == u"mine"; });
    }

    std::unique_ptr<TypingTarget> target;
    std::unique_ptr<HostProgram> host;
};

TEST_F(ExpansionEndToEndTest, EscapeOnThePanelLeavesWhatWasTyped)
{
    prepare(QStringLiteral("textField"));
    type(QStringLiteral(";mail"));
    ASSERT_TRUE(waitUntil(
        [&] { return activeWindow() != target->windowId() && activeWindow() != None; }, std::chrono::seconds(20)));
    type(QStringLiteral("Bo"));
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitUntil([&] { return activeWindow() == target->windowId(); }));
    EXPECT_EQ(target->text(QStringLiteral("textField")), QStringLiteral(";mail"));
    EXPECT_EQ(useCount(QStringLiteral(";mail")), 0);
}

TEST_F(ExpansionEndToEndTest, AnAbbreviationExpandsInATerminal)
{
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("typed"));
    QProcess xterm;
    xterm.setProcessEnvironment(session.environment());
    xterm.start(QStringLiteral("xterm"),
        {QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("cat > \"$0\""), path});
    run(QStringLiteral("xdotool"),
        {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--class"), QStringLiteral("XTerm"),
            QStringLiteral("windowactivate"), QStringLiteral("--sync")});
    type(QStringLiteral(";sig"));
    // The line goes to the file once the expansion has been pasted.
    EXPECT_TRUE(waitUntil([&] { return useCount(QStringLiteral(";sig")) == 1; }));
    key(QStringLiteral("Return"));
    QFile typed(path);
    EXPECT_TRUE(waitUntil([&] {
        const bool done = typed.open(QIODevice::ReadOnly) && typed.readAll() == "best regards\n";
        typed.close();
        return done;
    })) << "typed: "
        << (typed.open(QIODevice::ReadOnly), typed.readAll().toStdString());
    xterm.kill();
    xterm.waitForFinished();
}

} // namespace
