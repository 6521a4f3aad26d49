#include "platform/fake/FakeEventLog.h"

QString FakeEventLog::line() const
{
    QStringList parts;
    for (qsizetype index = 0; index < m_entries.size();) {
        qsizetype repeats = 1;
        while (index + repeats < m_entries.size() && m_entries[index + repeats] == m_entries[index])
            ++repeats;
        parts.append(repeats == 1 ? m_entries[index] : m_entries[index] + QStringLiteral("×%1").arg(repeats));
        index += repeats;
    }
    return parts.join(QStringLiteral(" · "));
}
