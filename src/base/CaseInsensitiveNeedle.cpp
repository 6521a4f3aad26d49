#include "base/CaseInsensitiveNeedle.h"

#include "base/UnicodeText.h"

namespace {

bool isPlainAscii(QStringView text)
{
    // No early exit: the whole-text test is vectorised.
    char16_t seen = 0;
    for (const QChar c : text)
        seen |= c.unicode();
    return seen < 0x80;
}

char16_t lowerAscii(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c;
}

} // namespace

CaseInsensitiveNeedle::CaseInsensitiveNeedle(const QString &needle)
    : m_folded(UnicodeText::caseFoldKey(needle))
    , m_isAsciiFold(isPlainAscii(m_folded))
{
    if (!m_isAsciiFold)
        return;
    const qsizetype length = m_folded.size();
    m_skip.fill(length);
    for (qsizetype index = 0; index + 1 < length; ++index)
        m_skip[m_folded[index].unicode()] = length - 1 - index;
}

void FoldedText::assign(const QString &text)
{
    // Mostly the very same shared text, which compares as one pointer.
    if (text == m_text)
        return;
    m_text = text;
    m_isAscii = isPlainAscii(text);
    m_fold = m_isAscii ? QString() : UnicodeText::caseFoldKey(text);
}

bool CaseInsensitiveNeedle::isFoundIn(QStringView haystack) const
{
    if (isPlainAscii(haystack))
        return m_isAsciiFold && isFoundInAscii(haystack);
    return UnicodeText::caseFoldKey(haystack).contains(m_folded);
}

bool CaseInsensitiveNeedle::isFoundIn(const FoldedText &haystack) const
{
    if (haystack.isAscii())
        return m_isAsciiFold && isFoundInAscii(haystack.text());
    return haystack.fold().contains(m_folded);
}

bool CaseInsensitiveNeedle::isFoundInAscii(QStringView haystack) const
{
    const qsizetype length = m_folded.size();
    if (length == 0)
        return true;
    const char16_t *text = haystack.utf16();
    const char16_t *folded = QStringView(m_folded).utf16();
    for (qsizetype end = length - 1; end < haystack.size(); end += m_skip[lowerAscii(text[end])]) {
        qsizetype matched = 0;
        while (matched < length && lowerAscii(text[end - matched]) == folded[length - 1 - matched])
            ++matched;
        if (matched == length)
            return true;
    }
    return false;
}
