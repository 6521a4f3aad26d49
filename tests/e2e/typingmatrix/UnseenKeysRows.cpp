#include "UnseenKeysRows.h"

#include "app/ApplicationServices.h"
#include "expansion/ExpansionEngine.h"
#include "expansion/FillInFieldViewModel.h"
#include "expansion/FillInViewModel.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/SnippetFixtures.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QWidget>

namespace TypingMatrix {

namespace {

using namespace std::chrono_literals;

const QString usersClipboard = QStringLiteral("mine");
const QString scriptOutput = QStringLiteral("SCRIPT");
const QString typedOnText = QStringLiteral(" abc");

QString scriptTaking(int milliseconds, const QString &output)
{
    return QStringLiteral("const end = Date.now() + %1; while (Date.now() < end) {} return \"%2\";")
        .arg(milliseconds)
        .arg(output);
}

// How long each snippet with nothing to paste is worked out: keys typed and
// a click made meanwhile reach the field before its insertion starts, as
// they do while a slow script runs, on a loaded machine too.
constexpr int nothingToPasteWork = 1500;

QString abbreviationOf(NothingToPaste snippet)
{
    switch (snippet) {
    case NothingToPaste::emptyScript:
        return emptyScriptAbbreviation;
    case NothingToPaste::keysOnly:
        return keysOnlyAbbreviation;
    case NothingToPaste::emptyClipboard:
        return clipboardAbbreviation;
    }
    return {};
}

// The clipboard each row starts from, and must end with: none for the
// snippet that reads it empty.
std::optional<QString> clipboardFor(NothingToPaste snippet)
{
    return snippet == NothingToPaste::emptyClipboard ? std::nullopt : std::optional(usersClipboard);
}

Miss prepare(Target &target, const std::optional<QString> &clipboardText)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (clipboardText)
        clipboard->setText(*clipboardText);
    else
        clipboard->clear();
    const QString expected = clipboardText.value_or(QString());
    if (!waitUntil([&] { return clipboard->text() == expected; }, restoreCeiling))
        return QStringLiteral("the clipboard could not be prepared");
    if (!target.prepare(target.earlierText()))
        return QStringLiteral("the field did not take the earlier text");
    return {};
}

// The field typed into and one in another application, which must keep
// its earlier text.
Miss prepareBoth(Target &typedIn, Target &other, const std::optional<QString> &clipboardText)
{
    if (!other.prepare(other.earlierText()))
        return QStringLiteral("the other field did not take its text");
    return prepare(typedIn, clipboardText);
}

// Waits until the expansion has been used and has ended.
Miss waitForTheEnd(ApplicationServices &services, const QString &abbreviation, qint64 usesBefore)
{
    if (!waitForUse(services, abbreviation, usesBefore))
        return QStringLiteral("the expansion did not end, or was not counted as used");
    return {};
}

Miss clickInto(Target &target, Typist &typist)
{
    const std::optional<QPoint> centre = target.fieldCentre();
    if (!centre)
        return QStringLiteral("%1 did not say where its field is").arg(target.name());
    typist.click(*centre);
    return {};
}

QString fieldHolds(Target &target, const QString &expected)
{
    return target.finalText([&](const QString &text) { return text == expected; });
}

Miss joined(QStringList misses)
{
    misses.removeAll(QString());
    return misses.join(QStringLiteral("; "));
}

// What the key does to the text before the caret: the field's text once it
// has acted, where the caret was at the end.
QString afterKey(const QString &text, EditKey key)
{
    switch (key) {
    case EditKey::backspace:
        return text.chopped(1);
    case EditKey::left:
        return text;
    case EditKey::returnKey:
        return text + QLatin1Char('\n');
    }
    return text;
}

// The fill-in panel's text field, on the screen.
std::optional<QPoint> panelFieldCentre()
{
    for (QWidget *widget : QApplication::allWidgets()) {
        if (widget->objectName() == u"fill-in-text-field" && widget->isVisible())
            return widget->mapToGlobal(widget->rect().center());
    }
    return std::nullopt;
}

} // namespace

QList<Snippet> unseenKeysLibrary()
{
    const auto snippet = [](const QString &abbreviation, const QString &content, ContentType type, TriggerMode mode) {
        Snippet made = SnippetFixtures::snippet(abbreviation, content);
        made.triggerMode = mode;
        made.contentType = type;
        return made;
    };
    // The key alone and the clipboard follow a script of the same length
    // that gives nothing; a script macro's text is its last value.
    const QString givingNothing
        = QStringLiteral("{{js:(() => { %1 })()}}").arg(scriptTaking(nothingToPasteWork, QString()));
    return {
        snippet(emptyScriptAbbreviation, scriptTaking(nothingToPasteWork, QString()), ContentType::JavaScript,
            TriggerMode::Immediate),
        snippet(keysOnlyAbbreviation, givingNothing + QStringLiteral("{{key:tab}}"), ContentType::PlainText,
            TriggerMode::Immediate),
        snippet(clipboardAbbreviation, givingNothing + QStringLiteral("{{clipboard}}"), ContentType::PlainText,
            TriggerMode::Immediate),
        snippet(
            quickScriptAbbreviation, scriptTaking(140, scriptOutput), ContentType::JavaScript, TriggerMode::Delimiter),
        snippet(
            lateScriptAbbreviation, scriptTaking(1500, scriptOutput), ContentType::JavaScript, TriggerMode::Delimiter),
    };
}

QString nameOf(NothingToPaste snippet)
{
    switch (snippet) {
    case NothingToPaste::emptyScript:
        return QStringLiteral("a script that gives nothing");
    case NothingToPaste::keysOnly:
        return QStringLiteral("a key alone");
    case NothingToPaste::emptyClipboard:
        return QStringLiteral("the clipboard, empty");
    }
    return {};
}

Miss runNothingToPasteTypedOn(ApplicationServices &services, Typist &typist, Target &target, NothingToPaste snippet)
{
    const QString abbreviation = abbreviationOf(snippet);
    const std::optional<QString> clipboardText = clipboardFor(snippet);
    if (const Miss miss = prepare(target, clipboardText); !miss.isEmpty())
        return miss;
    const QString earlier = target.earlierText();
    const qint64 uses = useCount(services, abbreviation);
    typist.type(abbreviation + typedOnText, 60ms);
    QStringList misses {waitForTheEnd(services, abbreviation, uses)};
    const QString typed = snippet == NothingToPaste::keysOnly ? QStringLiteral("\t") : QString();
    const QString expected = earlier + typed + typedOnText;
    if (const QString got = fieldHolds(target, expected); got != expected)
        misses << QStringLiteral("the field holds \"%1\", not \"%2\"").arg(got, expected);
    const QString clipboardAfter = clipboardText.value_or(QString());
    if (!waitUntil([&] { return QGuiApplication::clipboard()->text() == clipboardAfter; }, restoreCeiling))
        misses << QStringLiteral("the clipboard holds \"%1\"").arg(QGuiApplication::clipboard()->text());
    return joined(misses);
}

Miss runNothingToPasteWithTheFocusMoved(
    ApplicationServices &services, Typist &typist, Target &typedIn, Target &other, NothingToPaste snippet)
{
    const QString abbreviation = abbreviationOf(snippet);
    const std::optional<QString> clipboardText = clipboardFor(snippet);
    const QString untouched = other.earlierText();
    if (const Miss miss = prepareBoth(typedIn, other, clipboardText); !miss.isEmpty())
        return miss;
    const QString earlier = typedIn.earlierText();
    const qint64 uses = useCount(services, abbreviation);
    typist.type(abbreviation, 60ms);
    QStringList misses;
    if (!waitUntil([&] { return services.engine().activeExpansionSession().has_value(); }, 5s))
        misses << QStringLiteral("the snippet was not being worked out");
    misses << clickInto(other, typist);
    misses << waitForTheEnd(services, abbreviation, uses);
    const QString typed = earlier + abbreviation;
    if (const QString got = fieldHolds(typedIn, typed); got != typed)
        misses << QStringLiteral("the field typed into holds \"%1\"").arg(got);
    if (const QString got = fieldHolds(other, untouched); got != untouched)
        misses << QStringLiteral("the other field holds \"%1\"").arg(got);
    // Nothing to copy: the user's clipboard stays as it was.
    if (const QString held = QGuiApplication::clipboard()->text(); held != clipboardText.value_or(QString()))
        misses << QStringLiteral("the clipboard holds \"%1\"").arg(held);
    return joined(misses);
}

// The key's name for the typist.
QString nameOf(EditKey key)
{
    switch (key) {
    case EditKey::backspace:
        return QStringLiteral("BackSpace");
    case EditKey::left:
        return QStringLiteral("Left");
    case EditKey::returnKey:
        return QStringLiteral("Return");
    }
    return {};
}

Miss runEditKeyRightAfterTheDelimiter(
    ApplicationServices &services, Typist &typist, Target &target, EditKey key, bool lateStart)
{
    const QString abbreviation = lateStart ? lateScriptAbbreviation : quickScriptAbbreviation;
    if (const Miss miss = prepare(target, usersClipboard); !miss.isEmpty())
        return miss;
    const QString earlier = target.earlierText();
    const qint64 uses = useCount(services, abbreviation);
    typist.type(abbreviation + QStringLiteral(" "), 30ms);
    typist.press(nameOf(key));
    QStringList misses {waitForTheEnd(services, abbreviation, uses)};
    const QString typed = afterKey(earlier + scriptOutput + QStringLiteral(" "), key);
    const QString copied = afterKey(earlier + abbreviation + QStringLiteral(" "), key);
    const QString got = target.finalText([&](const QString &text) { return text == typed || text == copied; });
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (got == typed) {
        if (!waitUntil([&] { return clipboard->text() == usersClipboard; }, restoreCeiling))
            misses << QStringLiteral("typed, but the clipboard holds \"%1\"").arg(clipboard->text());
    } else if (got == copied) {
        // The copy ends with the delimiter, as the snippet would have.
        if (clipboard->text() != scriptOutput + QStringLiteral(" "))
            misses << QStringLiteral("nothing typed, but the clipboard holds \"%1\"").arg(clipboard->text());
    } else {
        misses << QStringLiteral("the field holds \"%1\": neither \"%2\" (typed) nor \"%3\" (copied)")
                      .arg(got, typed, copied);
    }
    return joined(misses);
}

QString nameOf(TypedWhileFillInWaits where)
{
    return where == TypedWhileFillInWaits::inAnotherWindow ? QStringLiteral("typed into another window")
                                                           : QStringLiteral("typed into the field typed in");
}

Miss runFillInWithTypingElsewhere(
    ApplicationServices &services, Typist &typist, Target &typedIn, Target &other, TypedWhileFillInWaits where)
{
    const QString fillInAbbreviation = QStringLiteral(";fill");
    const QString hello = QStringLiteral("hello");
    const QString name = QStringLiteral("zed");
    const QString untouched = other.earlierText();
    if (const Miss miss = prepareBoth(typedIn, other, usersClipboard); !miss.isEmpty())
        return miss;
    const QString earlier = typedIn.earlierText();
    const qint64 uses = useCount(services, fillInAbbreviation);
    typist.type(fillInAbbreviation, 60ms);
    const FillInViewModel &panel = services.engine().fillInViewModel();
    const auto fieldValue = [&] { return panel.fields().isEmpty() ? QString() : panel.fields().first()->value(); };
    if (!waitUntil([&] { return panel.isPresented() && fillInPanelHasTheKeyboard(); }, 10s))
        return QStringLiteral("the fill-in panel did not take the keyboard");
    typist.type(name, 60ms);
    if (!waitUntil([&] { return fieldValue() == name; }, 5s))
        return QStringLiteral("the panel's field holds \"%1\"").arg(fieldValue());
    Target &typedThere = where == TypedWhileFillInWaits::inAnotherWindow ? other : typedIn;
    QStringList misses {clickInto(typedThere, typist)};
    if (!waitUntil([] { return !fillInPanelHasTheKeyboard(); }, 5s))
        misses << QStringLiteral("the click did not take the keyboard from the panel");
    typist.type(hello, 60ms);
    const std::optional<QPoint> panelField = panelFieldCentre();
    if (!panelField)
        return joined(misses << QStringLiteral("the panel's field is not shown"));
    typist.click(*panelField);
    if (!waitUntil(fillInPanelHasTheKeyboard, 5s))
        misses << QStringLiteral("the click did not bring the keyboard back to the panel");
    typist.press(QStringLiteral("ctrl+Return"));
    misses << waitForTheEnd(services, fillInAbbreviation, uses);
    const QString expansion = QStringLiteral("Hi ") + name;
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (where == TypedWhileFillInWaits::inAnotherWindow) {
        const QString expected = earlier + expansion;
        if (const QString got = fieldHolds(typedIn, expected); got != expected)
            misses << QStringLiteral("the field typed into holds \"%1\", not \"%2\"").arg(got, expected);
        const QString otherHolds = untouched + hello;
        if (const QString got = fieldHolds(other, otherHolds); got != otherHolds)
            misses << QStringLiteral("the other field holds \"%1\"").arg(got);
        if (!waitUntil([&] { return clipboard->text() == usersClipboard; }, restoreCeiling))
            misses << QStringLiteral("the clipboard holds \"%1\"").arg(clipboard->text());
    } else {
        // The click put the caret somewhere in the field: the abbreviation
        // and "hello" stay, wherever they are, and the snippet is copied.
        const QString got = typedIn.finalText(
            [&](const QString &text) { return text.contains(fillInAbbreviation) && text.contains(hello); });
        if (!got.contains(fillInAbbreviation) || !got.contains(hello) || got.contains(expansion))
            misses << QStringLiteral("the field typed into holds \"%1\"").arg(got);
        if (!waitUntil([&] { return clipboard->text() == expansion; }, 5s))
            misses << QStringLiteral("not copied: the clipboard holds \"%1\"").arg(clipboard->text());
    }
    return joined(misses);
}

} // namespace TypingMatrix
