#include "DesktopTest.h"
#include "ProgramActions.h"
#include "ProgramFolders.h"

#include "testsupport/EventLoopWait.h"
#include "testsupport/IsolatedDataTest.h"
#include "testsupport/QtPrinters.h"

#include <QDir>
#include <QProcess>

namespace {

using namespace std::chrono_literals;

// The program itself on the test desktop, reached the way other programs
// reach it: its actions with gdbus, and a link handed over by a later start.
// The library is the first launch's starters; links may expand.
class ProgramLinksEndToEndTest : public DesktopTestOn<IsolatedDataTest>
{
protected:
    void SetUp() override
    {
        DesktopTestOn<IsolatedDataTest>::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QDir().mkpath(dataFolder());
        writeFile(dataPath(QStringLiteral("settings.json")), R"({"allowURLSchemeExpansion": true})");
        start(m_running);
    }

    void TearDown() override
    {
        if (m_running.state() != QProcess::NotRunning) {
            m_running.terminate();
            if (!m_running.waitForFinished(10000))
                m_running.kill();
        }
        DesktopTestOn<IsolatedDataTest>::TearDown();
    }

    void start(QProcess &process, const QStringList &arguments = {})
    {
        process.setProcessEnvironment(m_folders.environment(session.environment(), dataFolder()));
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(VERBATIX_PROGRAM), arguments);
    }

    // A desktop tool's output once it has ended; empty when it failed.
    QString output(const QString &program, const QStringList &arguments)
    {
        QProcess tool;
        tool.setProcessEnvironment(session.environment());
        tool.start(program, arguments);
        if (!waitUntil([&] { return tool.state() == QProcess::NotRunning; }, 30s) || tool.exitCode() != 0)
            return {};
        return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    }

    QString search(const QString &query)
    {
        return callProgramAction(session.environment(), QStringLiteral("SearchSnippets"), {query, QStringLiteral("5")});
    }

    ProgramFolders m_folders;
    QProcess m_running;
};

TEST_F(ProgramLinksEndToEndTest, AnswersActionsAndExpandsAHandedOverLink)
{
    // The actions answer once the program runs and the starters are in.
    QString found;
    EXPECT_TRUE(waitUntil(
        [&] {
            found = search(QStringLiteral("';email'"));
            return found.contains(QStringLiteral("'abbreviation': <';email'>"));
        },
        60s))
        << found.toStdString() << "\n"
        << m_running.readAll().toStdString();

    QProcess later;
    start(later, {QStringLiteral("verbatix://expand?abbr=;email&copy")});
    ASSERT_TRUE(waitUntil([&] { return later.state() == QProcess::NotRunning; }, 30s));
    EXPECT_EQ(later.exitCode(), 0);
    // The snippet's field takes its default; the text waits on the clipboard.
    QString clipboard;
    EXPECT_TRUE(waitUntil(
        [&] {
            clipboard = output(QStringLiteral("xclip"),
                {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
            return clipboard == QStringLiteral("name@example.com");
        },
        30s))
        << clipboard.toStdString();
}

} // namespace
