#include "platform/linux/DesktopEntries.h"

#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>

namespace {

// A desktop entry's id is its path below the applications folder with "/"
// turned into "-" and without the ".desktop" suffix.
QString entryId(const QString &applicationsFolder, const QString &path)
{
    QString relative = path.mid(applicationsFolder.size() + 1);
    relative.chop(int(qstrlen(".desktop")));
    return relative.replace(u'/', u'-');
}

// Desktop entries are small; anything larger is not one.
constexpr qint64 largestEntry = 1 << 20;

} // namespace

DesktopEntries::DesktopEntries(const QStringList &languages)
{
    for (const QString &folder : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        QDirIterator files(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            const QString id = entryId(folder, path);
            if (m_entryById.contains(id))
                continue;
            QFile file(path);
            if (file.size() > largestEntry || !file.open(QIODevice::ReadOnly))
                continue;
            std::optional<DesktopEntryFile> entry = DesktopEntryFile::parse(file.readAll(), languages);
            if (!entry)
                continue;
            m_ids.append(id);
            m_idByLowerCaseId.insert(id.toLower(), m_idByLowerCaseId.value(id.toLower(), id));
            if (!entry->startupWindowClass.isEmpty() && !m_idByStartupClass.contains(entry->startupWindowClass))
                m_idByStartupClass.insert(entry->startupWindowClass, id);
            if (entry->categories.contains(QLatin1String("TerminalEmulator")))
                m_terminalEmulatorIds.insert(id);
            m_entryById.insert(id, std::move(*entry));
        }
    }
}

QString DesktopEntries::idForWindowClass(const QString &windowClass) const
{
    if (const auto found = m_idByStartupClass.constFind(windowClass); found != m_idByStartupClass.constEnd())
        return *found;
    return m_idByLowerCaseId.value(windowClass.toLower());
}

const DesktopEntryFile *DesktopEntries::entry(const QString &id) const
{
    const auto found = m_entryById.constFind(id);
    return found != m_entryById.constEnd() ? &*found : nullptr;
}

QList<ApplicationListing> DesktopEntries::applications() const
{
    QList<ApplicationListing> applications;
    for (const QString &id : m_ids) {
        if (const DesktopEntryFile &entry = *m_entryById.constFind(id); entry.isListedApplication())
            applications.append({id, entry.name, entry.icon, {}});
    }
    return applications;
}
