#include "testsupport/FullFileSystem.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <utility>

#include <sys/mount.h>

std::variant<FullFileSystem, QString> FullFileSystem::mount(const QString &folder, qint64 bytes)
{
    QDir().mkpath(folder);
    const QByteArray options = "size=" + QByteArray::number(bytes);
    if (::mount("tmpfs", qPrintable(folder), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, options.constData()) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return FullFileSystem(folder);
}

FullFileSystem::FullFileSystem(QString folder)
    : m_folder(std::move(folder))
{
}

FullFileSystem::FullFileSystem(FullFileSystem &&other) noexcept
    : m_folder(std::exchange(other.m_folder, QString()))
{
}

FullFileSystem::~FullFileSystem()
{
    if (!m_folder.isEmpty())
        ::umount2(qPrintable(m_folder), MNT_DETACH);
}

void FullFileSystem::fill() const
{
    QFile filler(m_folder + QStringLiteral("/filler"));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return;
    while (filler.write(QByteArray(4096, 'x')) == 4096) { }
}
