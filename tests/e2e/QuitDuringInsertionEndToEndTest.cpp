#include "storage/PersistenceService.h"
#include "testsupport/IsolatedDataTest.h"
#include "testsupport/SnippetFixtures.h"
#include "testsupport/TypingTarget.h"

#include <QRandomGenerator>
#include <QTest>
#include <QUrl>

// Xlib's macros clash with Qt's names: the desktop fixture, which brings
// X11, comes last.
#include "HostProgram.h"
#include "OpenboxTest.h"

namespace {

const QString field = QStringLiteral("textField");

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
        PersistenceService files;
        ASSERT_FALSE(files.saveSnippets({longText}));
        environment = session.environment();
        environment.insert(QStringLiteral("VERBATIX_DATA_DIR"), dataFolder());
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

} // namespace
