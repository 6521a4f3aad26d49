#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects the messages logged while it exists (all categories), for tests
// that check what a component logs. Not nestable.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // "<category>: <message>" lines, in order.
    const QStringList &lines() const { return m_lines; }
    // The messages of one category, given without the common prefix
    // ("KeyboardMonitor").
    QStringList messages(const QString &category) const;
    // The levels of those messages, in the same order.
    QList<QtMsgType> levels(const QString &category) const;

private:
    QStringList m_lines;
    QList<QtMsgType> m_levels;
};
