#include "rendering/RichText.h"

#include <algorithm>

RichText::RichText(QStringView text, const RichTextAttributes &attributes)
{
    append(text, attributes);
}

void RichText::append(QStringView text, const RichTextAttributes &attributes)
{
    if (text.isEmpty())
        return;
    if (!m_runs.empty() && m_runs.back().attributes == attributes)
        m_runs.back().length += text.size();
    else
        m_runs.push_back({m_text.size(), text.size(), attributes});
    m_text.append(text);
}

void RichText::append(const RichText &other)
{
    for (const RichTextRun &run : other.m_runs)
        append(QStringView(other.m_text).mid(run.start, run.length), run.attributes);
}

void RichText::chop(qsizetype count)
{
    count = qMin(count, m_text.size());
    m_text.chop(count);
    while (count > 0) {
        RichTextRun &last = m_runs.back();
        const qsizetype removed = qMin(count, last.length);
        last.length -= removed;
        count -= removed;
        if (last.length == 0)
            m_runs.pop_back();
    }
}

namespace {

// The characters QTextDocument keeps for itself: embedded objects and frames.
bool isObjectMark(QChar c)
{
    return c == QChar::ObjectReplacementCharacter || c == QChar(0xFDD0) || c == QChar(0xFDD1);
}

} // namespace

RichText RichText::normalized() const
{
    const bool normal = std::none_of(m_text.begin(), m_text.end(),
        [](QChar c) { return c == u'\r' || c == QChar::ParagraphSeparator || isObjectMark(c); });
    if (normal)
        return *this;
    RichText result;
    QString piece;
    for (const RichTextRun &run : m_runs) {
        piece.clear();
        for (qsizetype i = run.start; i < run.start + run.length; ++i) {
            const QChar c = m_text[i];
            if (c == u'\r') {
                // A CR LF pair is one line end, even when a run boundary splits it.
                if (i + 1 >= m_text.size() || m_text[i + 1] != u'\n')
                    piece += u'\n';
            } else if (c == QChar::ParagraphSeparator) {
                piece += u'\n';
            } else if (!isObjectMark(c)) {
                piece += c;
            }
        }
        result.append(piece, run.attributes);
    }
    return result;
}
