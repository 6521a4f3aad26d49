#include "macros/MacroValueSources.h"

#include "macros/MarkerCharacters.h"
#include "providers/JavaScriptRunner.h"

#include <QCoro/QCoroFuture>
#include <QRandomGenerator>
#include <QUuid>

#include <limits>

namespace {

// The full 128-bit product of two 64-bit numbers; the compiler's extension
// type is the one way to get it without a library.
__extension__ typedef unsigned __int128 Product;

} // namespace

MacroValueSources::MacroValueSources(Collaborators collaborators)
    : m_collaborators(std::move(collaborators))
{ }

QCoro::Task<QString> MacroValueSources::readClipboardText() const
{
    const QString text = co_await m_collaborators.clipboardText();
    co_return MarkerCharacters::strip(text);
}

QCoro::Task<QString> MacroValueSources::readSelectedText() const
{
    if (!m_collaborators.selectedText)
        co_return QString();
    const std::optional<QString> selection = co_await m_collaborators.selectedText();
    co_return MarkerCharacters::strip(selection.value_or(QString()));
}

QCoro::Task<QString> MacroValueSources::runScriptMacro(QString code) const
{
    Q_ASSERT_X(m_collaborators.scriptRunner, "MacroValueSources", "script macros need a script runner");
    const JavaScriptResult result = co_await m_collaborators.scriptRunner->execute(std::move(code));
    // The script writes its error's description as freely as its output.
    if (result.error)
        co_return MarkerCharacters::strip(QStringLiteral("[JS Error: ") + result.error->description() + u']');
    co_return MarkerCharacters::strip(result.output);
}

QString MacroValueSources::randomText(qint64 min, qint64 max) const
{
    if (min == std::numeric_limits<qint64>::max() && max == std::numeric_limits<qint64>::min())
        return QStringLiteral("[invalid random range]");
    const qint64 low = std::min(min, max);
    const qint64 high = std::max(min, max);
    if (low == high)
        return QString::number(low);
    // Unsigned arithmetic wraps exactly as two's complement does, so the span
    // and the sum below are right even across the sign.
    const quint64 spanMinusOne = quint64(high) - quint64(low);
    const quint64 offset = spanMinusOne == std::numeric_limits<quint64>::max() ? m_collaborators.randomBits()
                                                                               : randomBelow(spanMinusOne + 1);
    return QString::number(qint64(quint64(low) + offset));
}

QString MacroValueSources::randomChoice(const QStringList &options) const
{
    return options[qsizetype(randomBelow(quint64(options.size())))];
}

quint64 MacroValueSources::randomBelow(quint64 bound) const
{
    Q_ASSERT(bound != 0);
    Product product = Product(m_collaborators.randomBits()) * bound;
    if (quint64(product) < bound) {
        // 2^64 mod bound: the draws that would favour some results.
        const quint64 threshold = (0 - bound) % bound;
        while (quint64(product) < threshold)
            product = Product(m_collaborators.randomBits()) * bound;
    }
    return quint64(product >> 64);
}

QString MacroValueSources::newUuidText()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

quint64 MacroValueSources::systemRandomBits()
{
    return QRandomGenerator::system()->generate64();
}
