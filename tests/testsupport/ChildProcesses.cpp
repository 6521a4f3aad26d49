#include "testsupport/ChildProcesses.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

QList<qint64> childProcesses(const QString &name)
{
    // The kernel keeps the first 15 bytes of a program's name.
    const QByteArray command = name.toUtf8().left(15);
    QList<qint64> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "<pid> (<command>) <state> <parent pid> ..."; the command may hold
        // blanks and parentheses, so it is cut at the last ")".
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('(');
        const qsizetype close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (line.mid(open + 1, close - open - 1) == command && rest.size() > 1
            && rest[1].toLongLong() == QCoreApplication::applicationPid())
            children.append(entry.toLongLong());
    }
    return children;
}
