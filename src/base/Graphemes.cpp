#include "base/Graphemes.h"

#include "base/KeyPath.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <algorithm>
#include <memory>
#include <numeric>

namespace Graphemes {

namespace {

// Below U+0300 no character extends or joins its neighbour except CR LF, so
// such text needs no break iterator: the typing buffer, mostly. Looked at
// without an early exit, so that the compiler vectorises the loop.
bool breaksAtEveryUnitButCrLf(QStringView text)
{
    const char16_t *units = text.utf16();
    char16_t highest = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        highest = std::max(highest, units[i]);
    return highest < 0x300;
}

// Walks the cluster boundaries of text, calling visit(index) for each start
// and the end, until visit returns false. The break iterator reads the
// QString's UTF-16 buffer in place.
template <typename Visitor> void forEachBoundary(QStringView text, Visitor visit)
{
    if (text.isEmpty()) {
        visit(qsizetype(0));
        return;
    }
    if (breaksAtEveryUnitButCrLf(text)) {
        for (qsizetype i = 0; i <= text.size(); ++i) {
            if (i > 0 && i < text.size() && text[i - 1] == u'\r' && text[i] == u'\n')
                continue;
            if (!visit(i))
                break;
        }
        return;
    }
    UErrorCode status = U_ZERO_ERROR;
    thread_local std::unique_ptr<icu::BreakIterator> iterator(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    UText utext = UTEXT_INITIALIZER;
    utext_openUChars(&utext, reinterpret_cast<const UChar *>(text.utf16()), text.size(), &status);
    if (U_FAILURE(status) || !iterator) {
        // Without ICU data every UTF-16 unit counts as one character.
        for (qsizetype i = 0; i <= text.size(); ++i) {
            if (!visit(i))
                break;
        }
        utext_close(&utext);
        return;
    }
    iterator->setText(&utext, status);
    for (int32_t b = iterator->first(); b != icu::BreakIterator::DONE; b = iterator->next()) {
        if (!visit(qsizetype(b)))
            break;
    }
    utext_close(&utext);
}

} // namespace

qsizetype count(QStringView text)
{
    // The walk's own rule, without the walk: the library's statistics count
    // every used snippet's content. Both loops are plain enough to vectorise.
    const char16_t *units = text.utf16();
    if (breaksAtEveryUnitButCrLf(text)) {
        qsizetype crLfs = 0;
        for (qsizetype i = 1; i < text.size(); ++i)
            crLfs += (units[i] == u'\n') & (units[i - 1] == u'\r');
        return text.size() - crLfs;
    }
    qsizetype boundariesSeen = 0;
    forEachBoundary(text, [&](qsizetype) {
        ++boundariesSeen;
        return true;
    });
    return boundariesSeen - 1;
}

VERBATIX_KEY_PATH bool isOneUnitEach(QStringView text)
{
    // One pass without an early exit, which the compiler vectorises.
    const char16_t *units = text.utf16();
    unsigned joinsOrPairs = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        joinsOrPairs |= unsigned(units[i] >= 0x300) | unsigned(units[i] == u'\r');
    return joinsOrPairs == 0;
}

QList<qsizetype> boundaries(QStringView text)
{
    QList<qsizetype> result;
    // The detector asks on every key, mostly about text of this kind: every
    // unit starts a character but the LF of a CR LF. Filled in one go, as
    // appending one by one cost the key several thousand instructions.
    if (breaksAtEveryUnitButCrLf(text)) {
        result.resize(text.size() + 1);
        std::iota(result.begin(), result.end(), qsizetype(0));
        if (text.contains(u'\r')) {
            result.removeIf([text](qsizetype index) {
                return index > 0 && index < text.size() && text[index - 1] == u'\r' && text[index] == u'\n';
            });
        }
        return result;
    }
    // At most one per UTF-16 unit and the end.
    result.reserve(text.size() + 1);
    forEachBoundary(text, [&](qsizetype index) {
        result.append(index);
        return true;
    });
    return result;
}

QList<QStringView> split(QStringView text)
{
    QList<QStringView> clusters;
    qsizetype start = -1;
    forEachBoundary(text, [&](qsizetype index) {
        if (start >= 0)
            clusters.append(text.sliced(start, index - start));
        start = index;
        return true;
    });
    return clusters;
}

qsizetype indexOfOffset(QStringView text, qsizetype graphemeOffset)
{
    if (graphemeOffset <= 0)
        return 0;
    qsizetype seen = 0;
    qsizetype result = text.size();
    forEachBoundary(text, [&](qsizetype index) {
        if (seen == graphemeOffset) {
            result = index;
            return false;
        }
        ++seen;
        return true;
    });
    return result;
}

qsizetype offsetOfIndex(QStringView text, qsizetype index)
{
    qsizetype passed = -1;
    forEachBoundary(text, [&](qsizetype boundary) {
        if (boundary > index)
            return false;
        ++passed;
        return true;
    });
    return qMax<qsizetype>(passed, 0);
}

QStringView suffix(QStringView text, qsizetype graphemeCount)
{
    // Plain text is counted back from its end without listing its
    // boundaries.
    if (isOneUnitEach(text))
        return text.last(std::clamp<qsizetype>(graphemeCount, 0, text.size()));
    if (breaksAtEveryUnitButCrLf(text)) {
        qsizetype start = text.size();
        for (qsizetype taken = 0; taken < graphemeCount && start > 0; ++taken)
            start -= start >= 2 && text[start - 2] == u'\r' && text[start - 1] == u'\n' ? 2 : 1;
        return text.sliced(start);
    }
    const QList<qsizetype> starts = boundaries(text);
    const qsizetype clusters = starts.size() - 1;
    if (graphemeCount >= clusters)
        return text;
    if (graphemeCount <= 0)
        return text.sliced(text.size());
    return text.sliced(starts[clusters - graphemeCount]);
}

} // namespace Graphemes
