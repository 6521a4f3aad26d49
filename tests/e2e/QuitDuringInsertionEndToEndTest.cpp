#include "storage/PersistenceService.h"
#include "testsupport/IsolatedDataTest.h"
#include "testsupport/SnippetFixtures.h"
#include "testsupport/TypingTarget.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>
#include <QUrl>

// Xlib's macros clash with Qt's names: the desktop fixture, which brings
// X11, comes last.
#include "HostProgram.h"
#include "OpenboxTest.h"

namespace {

const QString field = QStringLiteral("textField");

// The script runners a program started and that have not ended.
QList<qint64> runningRunnersOf(qint64 parent)
{
    QList<qint64> runners;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid …"; the kernel cuts the name to 15 bytes.
        const QByteArray line = stat.readAll();
        const qsizetype nameEnd = line.lastIndexOf(')');
        const QByteArray name = line.mid(line.indexOf('(') + 1, nameEnd - line.indexOf('(') - 1);
        const QList<QByteArray> fields = line.mid(nameEnd + 2).split(' ');
        if (fields.size() > 1 && fields[0] != "Z" && fields[1].toLongLong() == parent
            && QByteArrayLiteral("VerbatixJSRunner").startsWith(name))
            runners.append(entry.toLongLong());
    }
    return runners;
}

bool hasEnded(qint64 process)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(process));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2, 1) == "Z";
}

// The application's services quit while a long chosen snippet is being
// inserted into the typing target: the insertion's thread is waited for and
// the program ends cleanly (status 0, which a sanitizer's report would
// change), whatever moment the quit comes.
class QuitDuringInsertionEndToEndTest : public OpenboxTestOn<IsolatedDataTest>
{
protected:
    void SetUp() override
    {
        OpenboxTestOn::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Snippet longText = SnippetFixtures::snippet(QStringLiteral(";long"), content);
        Snippet endlessScript = SnippetFixtures::snippet(QStringLiteral(";endless"), QStringLiteral("while (true) {}"));
        endlessScript.contentType = ContentType::JavaScript;
        Snippet quickScript = SnippetFixtures::snippet(QStringLiteral(";quick"), QStringLiteral("'done'"));
        quickScript.contentType = ContentType::JavaScript;
        PersistenceService files;
        ASSERT_FALSE(files.saveSnippets({longText, endlessScript, quickScript}));
        environment = session.environment();
        environment.insert(QStringLiteral("VERBATIX_DATA_DIR"), dataFolder());
        environment.insert(QStringLiteral("VERBATIX_JSRUNNER_PATH"), QStringLiteral(VERBATIX_JSRUNNER));
        // The session's accessibility is on before the target starts, so
        // that the target joins the accessibility bus and every host sees
        // its focus.
        setAccessibility(true);
        target = std::make_unique<TypingTarget>(session);
        ASSERT_TRUE(target->startFailure().isEmpty()) << target->startFailure().toStdString();
    }

    void TearDown() override
    {
        target.reset();
        OpenboxTestOn::TearDown();
    }

    // A host that has seen the target's field focused, so that the chosen
    // snippet is inserted there rather than copied.
    std::unique_ptr<HostProgram> startHostTypingIntoTheTarget()
    {
        auto host = std::make_unique<HostProgram>(QStringLiteral(VERBATIX_ENGINE_HOST), environment);
        if (host->take(QStringLiteral("ready"), std::chrono::seconds(60)).isEmpty()) {
            ADD_FAILURE() << "the host did not start: " << host->reports().join(u" | ").toStdString();
            return host;
        }
        const QString seen = QStringLiteral("focus text ") + QString::number(target->processId());
        // The field gets the focus afresh, so that the host hears of it.
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (focusTarget(*target, QStringLiteral("window")) && target->focus(field)
                && !host->take(seen, std::chrono::seconds(3)).isEmpty())
                return host;
        }
        ADD_FAILURE() << "the host never saw the focus in the field: " << host->reports().join(u" | ").toStdString();
        return host;
    }

    const QString content = QString(u'x').repeated(1990) + QStringLiteral("0123456789");
    QProcessEnvironment environment;
    std::unique_ptr<TypingTarget> target;
};

TEST_F(QuitDuringInsertionEndToEndTest, AQuitAtAnyMomentOfALongInsertionEndsCleanly)
{
    for (int round = 0; round < 20 && !HasFailure(); ++round) {
        ASSERT_TRUE(target->setText(field, QString()));
        std::unique_ptr<HostProgram> host = startHostTypingIntoTheTarget();
        ASSERT_FALSE(HasFailure());
        host->send("activate " + QUrl::toPercentEncoding(QStringLiteral(";long")));
        // The moment of the quit is the test's input, not a wait for anything.
        const int quitAfterMs = QRandomGenerator::global()->bounded(201);
        QTest::qWait(quitAfterMs);

        const QString failure = host->end();
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString() << " (quit " << quitAfterMs
                                       << " ms into the insertion, round " << round << ")";
        // A paste is whole or absent, never another text.
        const QString inserted = target->text(field);
        EXPECT_TRUE(inserted.isEmpty() || content.startsWith(inserted)) << inserted.size() << " characters";
    }
}

// A quit stops the script runners: the one of a script still running and
// the spare started after a script ended. The program ends cleanly, says
// nothing of a process destroyed while running, and leaves no runner behind.
TEST_F(QuitDuringInsertionEndToEndTest, AQuitStopsTheScriptRunners)
{
    struct Case
    {
        const char *runners;
        const char *script;
        bool waitsForTheScript;
    };
    for (const Case &c : {Case {"the spare after a script", ";quick", true},
             Case {"a script still running", ";endless", false}}) {
        SCOPED_TRACE(c.runners);
        std::unique_ptr<HostProgram> host = startHostTypingIntoTheTarget();
        ASSERT_FALSE(HasFailure());
        const qint64 hostProcess = host->processId();
        const QByteArray script = QUrl::toPercentEncoding(QString::fromUtf8(c.script));
        host->send("activate " + script);
        if (c.waitsForTheScript) {
            ASSERT_FALSE(host->take(QStringLiteral("activated ") + script, std::chrono::seconds(60)).isEmpty());
        }
        QList<qint64> runners;
        ASSERT_TRUE(waitUntil(
            [&] {
                runners = runningRunnersOf(hostProcess);
                return !runners.isEmpty();
            },
            std::chrono::seconds(30)));

        const QString failure = host->end();
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
        EXPECT_FALSE(host->errors().contains(QStringLiteral("Destroyed while process")))
            << host->errors().toStdString();
        for (const qint64 runner : std::as_const(runners))
            EXPECT_TRUE(waitUntil([runner] { return hasEnded(runner); }, std::chrono::seconds(10))) << runner;
    }
}

} // namespace
