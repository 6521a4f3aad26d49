#include "PasteLandingRows.h"

#include "app/ApplicationServices.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/SnippetFixtures.h"

#include <QClipboard>
#include <QGuiApplication>

namespace TypingMatrix {

namespace {

const QString usersClipboard = QStringLiteral("mine");
const QString signature = QStringLiteral(";sig");
const QString signatureText = QStringLiteral("Best regards, Sam");

} // namespace

const Case &markdownListCase()
{
    static const Case list {"markdownList", "mdlx", "\u2022 one\n\u2022 two"};
    return list;
}

QList<Snippet> pasteLandingLibrary()
{
    Snippet list
        = SnippetFixtures::snippet(QString::fromUtf8(markdownListCase().abbreviation), QStringLiteral("- one\n- two"));
    list.contentType = ContentType::Markdown;
    list.triggerMode = TriggerMode::Delimiter;
    return {list};
}

RunOutcome runTheSameSnippetAgain(
    ApplicationServices &services, Typist &typist, Target &target, std::chrono::milliseconds apart)
{
    RunOutcome run;
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(usersClipboard);
    const QString earlier = target.earlierText();
    if (!waitUntil([&] { return clipboard->text() == usersClipboard; }, restoreCeiling) || !target.prepare(earlier)) {
        run.got = QStringLiteral("(the run could not be prepared)");
        return run;
    }
    const qint64 usesBefore = useCount(services, signature);
    run.gaps = typist.type(signature, milliseconds(30));
    run.gaps += typist.type(QStringLiteral(" ") + signature, milliseconds(30), apart);
    run.gaps += typist.type(QStringLiteral(" ") + signature + typedOn, milliseconds(30), apart);
    waitUntil([&] { return useCount(services, signature) >= usesBefore + 3 && engineIsIdle(services); },
        std::chrono::seconds(20));
    run.clipboardRestored = waitUntil([&] { return clipboard->text() == usersClipboard; }, restoreCeiling);
    run.expected = earlier + QStringList(3, signatureText).join(u' ') + typedOn;
    run.got = target.finalText([&](const QString &text) { return text == run.expected; });
    run.exact = run.got == run.expected && run.clipboardRestored;
    return run;
}

} // namespace TypingMatrix
