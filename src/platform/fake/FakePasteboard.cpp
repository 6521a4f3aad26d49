#include "platform/fake/FakePasteboard.h"

#include <utility>

namespace {

QString describe(Pasteboard::Selection selection, const QString &action, const PasteboardContent &content)
{
    QString entry = action;
    if (selection == Pasteboard::Selection::primary)
        entry += QStringLiteral(" primary");
    for (const PasteboardItem &item : content) {
        if (isPasteMark(item.format))
            continue;
        entry += item.format == QLatin1String("text/plain")
            ? QStringLiteral(" \"%1\"").arg(QString::fromUtf8(item.data))
            : QLatin1Char(' ') + item.format;
    }
    return entry;
}

} // namespace

FakePasteboard::FakePasteboard(FakeEventLog &log)
    : m_log(log)
{ }

std::optional<PasteboardContent> FakePasteboard::read(Selection selection, const FormChoice &choose)
{
    const State &state = m_selections[index(selection)];
    if (state.changed && !ownerAnswers)
        return std::nullopt;
    QStringList offered;
    for (const PasteboardItem &item : state.content)
        offered.append(item.format);
    const QStringList chosen = choose(offered);
    PasteboardContent content;
    for (const PasteboardItem &item : state.content) {
        if (chosen.contains(item.format))
            content.append(item);
    }
    return content;
}

Pasteboard::PendingContent FakePasteboard::readInBackground(Selection selection, FormChoice choose)
{
    if (!ownerIsSlow)
        return Pasteboard::readInBackground(selection, std::move(choose));
    return holdRead(selection, std::move(choose), std::nullopt);
}

std::optional<Pasteboard::PendingContent> FakePasteboard::beginSnapshot(Selection selection)
{
    if (!ownerIsSlow || !m_selections[index(selection)].changed)
        return Pasteboard::beginSnapshot(selection);
    const FormChoice everything = [](const QStringList &offered) { return offered; };
    return holdRead(selection, everything, read(selection, everything));
}

Pasteboard::PendingContent FakePasteboard::holdRead(
    Selection selection, FormChoice choose, std::optional<PasteboardContent> asked)
{
    auto reply = std::make_shared<QPromise<std::optional<PasteboardContent>>>();
    reply->start();
    const std::lock_guard lock(m_heldReadsLock);
    m_heldReads.append({selection, std::move(choose), reply, std::move(asked)});
    return reply->future();
}

void FakePasteboard::sendHeldReads()
{
    QList<HeldRead> reads;
    {
        const std::lock_guard lock(m_heldReadsLock);
        reads = std::exchange(m_heldReads, {});
    }
    for (const HeldRead &held : std::as_const(reads)) {
        held.reply->addResult(held.asked ? held.asked : read(held.selection, held.choose));
        held.reply->finish();
    }
}

bool FakePasteboard::write(Selection selection, const PasteboardContent &content)
{
    return offer(selection, content, describe(selection, QStringLiteral("write"), content));
}

bool FakePasteboard::restore(Selection selection, const PasteboardContent &snapshot)
{
    const bool offered = offer(selection, snapshot, describe(selection, QStringLiteral("restore"), snapshot));
    m_selections[index(selection)].restored = offered;
    return offered;
}

bool FakePasteboard::holdsOurRestore(Selection selection)
{
    const State &state = m_selections[index(selection)];
    return state.restored && !state.changed;
}

bool FakePasteboard::offer(Selection selection, const PasteboardContent &content, const QString &entry)
{
    if (refusesWrites)
        return false;
    State &state = m_selections[index(selection)];
    state.content = content;
    state.changed = false;
    state.restored = false;
    state.counting = false;
    state.begun = 0;
    state.answered = 0;
    noteChange(selection);
    m_log.append(entry);
    if (managerFetchesEachOffer)
        fetchByAnotherProgram(selection);
    return true;
}

bool FakePasteboard::changedSinceOurWrite(Selection selection)
{
    return m_selections[index(selection)].changed;
}

Pasteboard::Fetches FakePasteboard::fetches(Selection selection) const
{
    const State &state = m_selections[index(selection)];
    const quint64 answered = state.answered;
    return {state.begun, answered};
}

void FakePasteboard::countFetchesBy(Selection selection, quint64 window)
{
    State &state = m_selections[index(selection)];
    state.countedWindow = window;
    state.counting = true;
    if (fetchesAtOnce)
        fetch(selection);
}

void FakePasteboard::copyByAnotherProgram(Selection selection, const PasteboardContent &content)
{
    State &state = m_selections[index(selection)];
    state.content = content;
    // The requests counted are those for our last write, as on the display.
    state.changed = true;
    noteChange(selection);
}

void FakePasteboard::fetch(Selection selection)
{
    beginFetch(selection);
    answerFetch(selection);
}

void FakePasteboard::beginFetch(Selection selection)
{
    State &state = m_selections[index(selection)];
    if (state.counting)
        ++state.begun;
}

void FakePasteboard::answerFetch(Selection selection)
{
    State &state = m_selections[index(selection)];
    if (state.counting)
        ++state.answered;
}

void FakePasteboard::fetchByAnotherProgram(Selection selection)
{
    State &state = m_selections[index(selection)];
    if (state.counting && state.countedWindow == 0) {
        ++state.begun;
        ++state.answered;
    }
}

QByteArray FakePasteboard::data(Selection selection, const QString &format) const
{
    for (const PasteboardItem &item : m_selections[index(selection)].content) {
        if (item.format == format)
            return item.data;
    }
    return {};
}

void FakePasteboard::noteChange(Selection selection)
{
    if (selection != Selection::clipboard)
        return;
    ++m_changeCount;
    if (m_onChange)
        m_onChange();
}
