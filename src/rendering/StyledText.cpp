#include "rendering/StyledText.h"

StyledText::StyledText(QStringView text, const TextStyle &style)
{
    append(text, style);
}

void StyledText::append(QStringView text, const TextStyle &style)
{
    if (text.isEmpty())
        return;
    if (!m_runs.empty() && m_runs.back().style == style)
        m_runs.back().length += text.size();
    else
        m_runs.push_back({m_text.size(), text.size(), style});
    m_text.append(text);
}

void StyledText::append(const StyledText &other)
{
    for (const StyledRun &run : other.m_runs)
        append(QStringView(other.m_text).mid(run.start, run.length), run.style);
}

void StyledText::setForeground(SystemColor color)
{
    StyledText recolored;
    for (const StyledRun &run : m_runs) {
        TextStyle style = run.style;
        style.foreground = color;
        recolored.append(QStringView(m_text).mid(run.start, run.length), style);
    }
    *this = std::move(recolored);
}
