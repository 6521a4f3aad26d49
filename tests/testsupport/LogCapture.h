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

    struct Entry
    {
        QtMsgType level;
        // "<category>: <message>", or only the message where a category is
        // asked for.
        QString line;
    };

    // "<category>: <message>" lines, in order.
    QStringList lines() const;
    // The messages of one category, given without the common prefix
    // ("KeyboardMonitor").
    QStringList messages(const QString &category) const;
    // The levels of those messages, in the same order.
    QList<QtMsgType> levels(const QString &category) const;

private:
    QList<Entry> entries(const QString &category) const;

    QList<Entry> m_entries;
};
