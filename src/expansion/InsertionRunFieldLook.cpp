#include "expansion/InsertionRun_p.h"

#include "base/Logging.h"
#include "expansion/AccessibilityService.h"
#include "expansion/InsertionLogging_p.h"
#include "expansion/PastedTextLook.h"
#include "expansion/TrailingKeyWatcher.h"

namespace {

using std::chrono::milliseconds;

// Keys typed on that the field may show before the display's record of them
// reaches us: on a busy machine that record comes a second or more late, at
// 15 keys a second.
constexpr qsizetype keysShownBeforeRecorded = 64;
// How often the field is read for keys typed on while it does not show them
// in place yet.
constexpr milliseconds fieldLookInterval {10};

} // namespace

// A field that answers slowly spends the hold's time as a busy main thread
// does: while the keys are held, each of its calls gives up in time for
// the key after the read, or the letting go.
void InsertionRun::readTheField(const std::function<void()> &read)
{
    hop([&] {
        std::optional<AccessibilityProvider::CallBudget> budget;
        if (const std::optional<milliseconds> left = m_hold.timeForASpan())
            budget.emplace(m_context.collaborators.accessibility->provider(), *left);
        read();
    });
}

// GTK 4 reads a paste asynchronously and handles keys meanwhile: it may
// show the paste hundreds of ms after its read, and keys let go before then
// land before the paste. While the field does not show it yet, the keys
// stay held until it does, or until the hold has no more time to wait (its
// pauses end it first). A field that answered a look before (of this run or
// the one before: a busy field may not answer the read before the paste key
// either) and does not answer now is busy inserting the paste: it is waited
// for too.
void InsertionRun::letGoOnceTheFieldShowsTheLastPaste()
{
    if (const std::optional<QString> line = lineToLookFor(); line && m_hold.isHeld()) {
        const PastedTextLook::Shows shows = lookFor(soughtAs(lastPieceToPaste(), *line));
        if (shows == PastedTextLook::Shows::notYet || shows == PastedTextLook::Shows::notFound
            || shows == PastedTextLook::Shows::busy || shows == PastedTextLook::Shows::changedOtherwise)
            waitUntilTheFieldShowsTheLastPaste();
    }
    m_hold.letGo();
}

// Once for the run.
void InsertionRun::waitUntilTheFieldShowsTheLastPaste()
{
    const std::optional<QString> line = lineToLookFor();
    if (!line || std::exchange(m_waitedForTheLastPaste, true))
        return;
    m_pasteWait.waitUntilShown(soughtAs(lastPieceToPaste(), *line), fieldLook());
}

// A terminal inserts the paste as it receives it; so does a program that
// takes no part in accessibility, which the look finds no field of. A caret
// moved back through the field found the paste there already.
std::optional<QString> InsertionRun::lineToLookFor() const
{
    return fieldCanBeLookedAt() ? lastLinePasted() : std::nullopt;
}

bool InsertionRun::fieldCanBeLookedAt() const
{
    return m_context.collaborators.accessibility && !m_caretPlaced && !pastesIntoATerminal();
}

PastedTextLook::Sought InsertionRun::soughtAs(qsizetype piece, const QString &line) const
{
    const qsizetype pasted = plainTextOf(piece).toUcs4().size();
    return {line, m_fieldBeforeTheLastPaste, m_typedBeforeTheHold, pasted - line.toUcs4().size(),
        m_plan.contents[piece].isEmpty()};
}

// Keys the user typed since the hold, once it has let them go, may have
// landed in the field before the paste (GTK 4 inserts it late): the look
// tells them from the paste where it can. Until the paste shows, it counts
// as not in yet, and the next abbreviation typed meanwhile is not typed
// over it.
PastedTextLook::Shows InsertionRun::lookFor(const PastedTextLook::Sought &sought)
{
    // A main thread too busy for a look tells nothing of the field.
    PastedTextLook::Shows shows = PastedTextLook::Shows::unreadable;
    if (!m_context.collaborators.accessibility)
        return shows;
    readTheField([&] {
        const qsizetype typedAfter = keysThatMayFollowThePaste(sought.typedBeforeTheHold);
        const qsizetype typedSince = m_context.restore.charactersTyped() - sought.typedBeforeTheHold;
        const std::optional<qsizetype> keysLanded
            = !m_hold.isHeld() && typedSince > 0 ? std::optional(typedSince) : std::nullopt;
        shows = PastedTextLook::look(*m_context.collaborators.accessibility, m_context.collaborators.workspace, sought,
            typedAfter, keysLanded, m_context.answeringField);
    });
    return shows;
}

InsertionPasteWait::Look InsertionRun::fieldLook()
{
    return [this](const PastedTextLook::Sought &sought) { return lookFor(sought); };
}

// A short paste (a comma typed on before the hold, pasted after rich
// content) may be found in the field before it is in: the look then takes
// the field's change from this reading too.
void InsertionRun::readTheFieldBeforeTheLastPaste()
{
    const std::optional<QString> line = lineToLookFor();
    if (!line)
        return;
    readTheField([&] {
        m_fieldBeforeTheLastPaste
            = PastedTextLook::textBeforeCaret(*m_context.collaborators.accessibility, m_context.collaborators.workspace,
                int(line->toUcs4().size() + keysThatMayFollowThePaste(m_typedBeforeTheHold)), m_context.answeringField);
    });
}

// The field may show keys that the display has recorded for us only later.
qsizetype InsertionRun::keysThatMayFollowThePaste(qsizetype typedBeforeTheHold)
{
    m_context.trailingKeys.catchUp();
    return m_context.restore.charactersTyped() - typedBeforeTheHold + keysShownBeforeRecorded;
}

// The field shows the last line of a pasted text right before its caret,
// whatever it makes of the line breaks before it, unless keys of ours
// follow the paste. A field that takes rich content (a browser's rich
// field) shows the text it renders to, and one that takes only plain text
// (GTK 4's text view) that text itself; an image shows as no text.
std::optional<QString> InsertionRun::lastLinePasted() const
{
    const qsizetype piece = lastPieceToPaste();
    if (piece < 0 || typesAfter(piece))
        return std::nullopt;
    return lastLineOf(piece);
}

std::optional<QString> InsertionRun::lastLineOf(qsizetype piece) const
{
    const QString text = plainTextOf(piece);
    const QString line = text.mid(text.lastIndexOf(QLatin1Char('\n')) + 1);
    return line.isEmpty() ? std::nullopt : std::optional(line);
}

// A field that can be looked at is believed only when it shows the paste:
// GTK 4 inserts one a moment after it has taken it. Where the user's keys
// went free before the application took it (the hold let them go, near its
// ceiling, while a starved application had not asked yet), they reached it
// first.
void InsertionRun::noteWhereKeysLandAfter(
    qsizetype piece, const InsertionPasteWait::Fetch &fetch, bool heldAtThePasteKey)
{
    const bool keysFollowIt = fetch.taken && (fetch.whileKeysHeld || !heldAtThePasteKey);
    m_pasteNotSeen = PasteNotSeen {lastLineOf(piece), keysFollowIt};
}

bool InsertionRun::fieldShowsTheKeysInPlace(const QString &expected, const QString &contrary)
{
    if (!m_pasteNotSeen)
        return true;
    const bool byTheFetch = m_pasteNotSeen->keysFollowIt;
    if (!fieldCanBeLookedAt())
        return byTheFetch;
    using Shows = PastedTextLook::Shows;
    const auto look = [&](const QString &text) { return lookFor({text, std::nullopt, m_typedBeforeTheHold}); };
    const milliseconds lookUntil = m_pacer.elapsed() + InsertionPasteWait::unreadableFieldWait;
    for (;;) {
        // A field never seen answering tells no more than the fetch does;
        // one busy now may be inserting the paste.
        const Shows shows = look(m_pasteNotSeen->line ? expected : QString());
        if (shows == Shows::noField || shows == Shows::unreadable)
            return byTheFetch;
        // Without a line of the paste to see the keys after, the field
        // cannot tell where they are.
        if (!m_pasteNotSeen->line)
            return false;
        if (shows == Shows::text) {
            m_pasteNotSeen.reset();
            return true;
        }
        if (look(contrary) == Shows::text || m_pacer.elapsed() >= lookUntil)
            return false;
        m_hold.pause(fieldLookInterval);
    }
}

void InsertionRun::leaveTheKeysWhereTheyLanded()
{
    qCWarning(lcTextInserter) << "keys typed on reached the field before it showed the paste: they stay where they "
                                 "landed, and nothing more is deleted";
    m_keysLeftWhereTheyLanded = true;
}
