#pragma once

#include <QString>
#include <QStringList>

// What the fake desktop did, in order, as one readable line shared by the
// fake key synthesizer and the fake pasteboard:
//   write "He" · BS×3 · ^V · Tab · write "llo" · ^V · restore
// Repeats of the same entry in a row are counted, not repeated.
class FakeEventLog
{
public:
    void append(const QString &entry) { m_entries.append(entry); }
    void clear() { m_entries.clear(); }
    QString line() const;

private:
    QStringList m_entries;
};
