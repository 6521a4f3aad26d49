#pragma once

#include "MatrixRuns.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QStringList>

#include <iostream>
#include <utility>

// The product's own account of each run: while it exists, the debug lines of
// the categories named ("TextInserter") are switched on and collected, with
// their wall-clock time, from every thread of this process (the services
// run here), instead of going to stderr. Other categories' lines go on as
// before. One at a time.
class ProductLog
{
public:
    explicit ProductLog(const QStringList &categories)
    {
        QStringList rules;
        for (const QString &category : categories) {
            m_prefixes.append(prefix + category);
            rules.append(prefix + category + QStringLiteral(".debug=true"));
        }
        Q_ASSERT(!active);
        active = this;
        m_previousHandler = qInstallMessageHandler(collect);
        QLoggingCategory::setFilterRules(rules.join(u'\n'));
    }
    ~ProductLog()
    {
        QLoggingCategory::setFilterRules(QString());
        qInstallMessageHandler(m_previousHandler);
        active = nullptr;
    }
    ProductLog(const ProductLog &) = delete;
    ProductLog &operator=(const ProductLog &) = delete;

    // The lines collected since the last take, "hh:mm:ss.zzz Category: message".
    QStringList take()
    {
        const QMutexLocker lock(&m_mutex);
        return std::exchange(m_lines, {});
    }

private:
    static inline const QString prefix = QStringLiteral("com.verbatix.Verbatix.");
    static inline ProductLog *active = nullptr;

    static void collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        const QString category = QString::fromUtf8(context.category ? context.category : "");
        if (!active->m_prefixes.contains(category)) {
            if (active->m_previousHandler)
                active->m_previousHandler(type, context, message);
            else
                std::cerr << qPrintable(qFormatLogMessage(type, context, message)) << std::endl;
            return;
        }
        const QString line = wallClock().toString(QStringLiteral("hh:mm:ss.zzz ")) + category.mid(prefix.size())
            + QStringLiteral(": ") + message;
        const QMutexLocker lock(&active->m_mutex);
        active->m_lines.append(line);
    }

    QStringList m_prefixes;
    QtMessageHandler m_previousHandler = nullptr;
    QMutex m_mutex;
    QStringList m_lines;
};
