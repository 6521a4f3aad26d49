#include "testsupport/FileDamage.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

namespace FileDamage {

namespace {

const QByteArray garbage("\x00\xff\x13 not JSON at all", 20);

QByteArray read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    return file.readAll();
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

} // namespace

const char *nameOf(Damage damage)
{
    static const char *const names[] = {"Truncated", "Garbage", "Unreadable", "Folder"};
    return names[int(damage)];
}

bool isHarmlessHere(Damage damage)
{
    return damage == Damage::Unreadable && geteuid() == 0;
}

QByteArray damage(const QString &path, Damage damage)
{
    switch (damage) {
    case Damage::Truncated: {
        const QByteArray whole = read(path);
        const QByteArray half = whole.left(whole.size() / 2);
        write(path, half);
        return half;
    }
    case Damage::Garbage:
        write(path, garbage);
        return garbage;
    case Damage::Unreadable: {
        const QByteArray whole = read(path);
        QFile::setPermissions(path, {});
        return whole;
    }
    case Damage::Folder:
        QFile::remove(path);
        QDir().mkpath(path);
        write(path + QStringLiteral("/inside"), "kept");
        return "kept";
    }
    return {};
}

QByteArray setAsideContents(const QString &path, Damage damage)
{
    if (damage == Damage::Unreadable)
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return read(damage == Damage::Folder ? path + QStringLiteral("/inside") : path);
}

} // namespace FileDamage
