#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <ostream>

#include "transfer/ImportError.h"

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

// Files under tests/data/import/, named relative to it ("zip/stored.zip").
inline QString importFixture(const QString &relative)
{
    return QStringLiteral(VERBATIX_IMPORT_FIXTURES "/") + relative;
}

inline QByteArray importFixtureBytes(const QString &relative)
{
    QFile file(importFixture(relative));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The description of the ImportError that `read` throws, or "(no error)".
template <typename Read> QString importFailure(Read read)
{
    try {
        read();
    } catch (const ImportError &error) {
        return error.description();
    }
    return QStringLiteral("(no error)");
}
