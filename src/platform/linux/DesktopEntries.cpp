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

struct EntryKeys
{
    QString startupWindowClass;
    QStringList categories;
};

// The keys of the entry's main group that identify the application.
EntryKeys readEntryKeys(const QString &path)
{
    EntryKeys keys;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    const QByteArray classKey = "StartupWMClass=";
    const QByteArray categoriesKey = "Categories=";
    bool inMainGroup = false;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.startsWith('['))
            inMainGroup = line == "[Desktop Entry]";
        else if (inMainGroup && line.startsWith(classKey))
            keys.startupWindowClass = QString::fromUtf8(line.mid(classKey.size())).trimmed();
        else if (inMainGroup && line.startsWith(categoriesKey))
            keys.categories = QString::fromUtf8(line.mid(categoriesKey.size())).split(u';', Qt::SkipEmptyParts);
    }
    return keys;
}

} // namespace

DesktopEntries::DesktopEntries()
{
    // Earlier folders take precedence, so their entries are not overwritten.
    for (const QString &folder : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        QDirIterator files(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            const QString id = entryId(folder, path);
            m_idByLowerCaseId.insert(id.toLower(), m_idByLowerCaseId.value(id.toLower(), id));
            const EntryKeys keys = readEntryKeys(path);
            if (!keys.startupWindowClass.isEmpty() && !m_idByStartupClass.contains(keys.startupWindowClass))
                m_idByStartupClass.insert(keys.startupWindowClass, id);
            if (keys.categories.contains(QLatin1String("TerminalEmulator")))
                m_terminalEmulatorIds.insert(id);
        }
    }
}

QString DesktopEntries::idForWindowClass(const QString &windowClass) const
{
    if (const auto found = m_idByStartupClass.constFind(windowClass); found != m_idByStartupClass.constEnd())
        return *found;
    return m_idByLowerCaseId.value(windowClass.toLower());
}
