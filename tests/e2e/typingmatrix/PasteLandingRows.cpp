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

const RichFieldTyping &afterALineBreak()
{
    static const RichFieldTyping typing {"after a line break", QStringLiteral("hello\nworld "),
        signature + typedOn + QStringLiteral(" ;q1 ;q2 end"),
        {signature, backToBackAbbreviation(1), backToBackAbbreviation(2)},
        QStringLiteral("hello\nworld ") + signatureText + typedOn + QStringLiteral(" [1] [2] end")};
    return typing;
}

const RichFieldTyping &markdownThenBackToBack()
{
    static const RichFieldTyping typing {"Markdown, then back to back", QStringLiteral("earlier "),
        QStringLiteral(";md ;q1 ;q2 end"),
        {QStringLiteral(";md"), backToBackAbbreviation(1), backToBackAbbreviation(2)},
        QStringLiteral("earlier bold text [1] [2] end")};
    return typing;
}

RunOutcome runInARichField(ApplicationServices &services, Typist &typist, Target &target, const RichFieldTyping &typing)
{
    RunOutcome run;
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(usersClipboard);
    if (!waitUntil([&] { return clipboard->text() == usersClipboard; }, restoreCeiling)
        || !target.prepare(typing.earlier)) {
        run.got = QStringLiteral("(the run could not be prepared)");
        return run;
    }
    QList<qint64> usesBefore;
    for (const QString &abbreviation : typing.abbreviations)
        usesBefore.append(useCount(services, abbreviation));
    run.gaps = typist.type(typing.typed, backToBackGap);
    const bool allUsed = waitUntil(
        [&] {
            for (qsizetype index = 0; index < usesBefore.size(); ++index) {
                if (useCount(services, typing.abbreviations[index]) <= usesBefore[index])
                    return false;
            }
            return engineIsIdle(services);
        },
        std::chrono::seconds(30));
    run.clipboardRestored = waitUntil([&] { return clipboard->text() == usersClipboard; }, restoreCeiling);
    if (allUsed && run.clipboardRestored)
        run.doneAfterLastKey
            = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - typist.lastPressAt());
    run.expected = typing.expected;
    run.got = target.finalText([&](const QString &text) { return text == run.expected; });
    run.exact = run.got == run.expected && run.clipboardRestored;
    return run;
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
    // Words typed on, then the snippet once more while the field is still
    // looked at for the third: neither makes the third look dropped.
    const QString again = QStringLiteral(" ") + signature + QStringLiteral(" ");
    run.gaps += typist.type(QStringLiteral(" ") + signature + typedOn + again, milliseconds(30), apart);
    waitUntil([&] { return useCount(services, signature) >= usesBefore + 4 && engineIsIdle(services); },
        std::chrono::seconds(20));
    run.clipboardRestored = waitUntil([&] { return clipboard->text() == usersClipboard; }, restoreCeiling);
    run.expected = earlier + QStringList(3, signatureText).join(u' ') + typedOn + QStringLiteral(" ") + signatureText
        + QStringLiteral(" ");
    run.got = target.finalText([&](const QString &text) { return text == run.expected; });
    run.exact = run.got == run.expected && run.clipboardRestored;
    return run;
}

} // namespace TypingMatrix
