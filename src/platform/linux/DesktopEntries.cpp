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

// The StartupWMClass key of the entry's main group, or empty.
QString startupWindowClass(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QByteArray key = "StartupWMClass=";
    bool inMainGroup = false;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.startsWith('['))
            inMainGroup = line == "[Desktop Entry]";
        else if (inMainGroup && line.startsWith(key))
            return QString::fromUtf8(line.mid(key.size())).trimmed();
    }
    return {};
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
            const QString windowClass = startupWindowClass(path);
            if (!windowClass.isEmpty() && !m_idByStartupClass.contains(windowClass))
                m_idByStartupClass.insert(windowClass, id);
        }
    }
}

QString DesktopEntries::idForWindowClass(const QString &windowClass) const
{
    if (const auto found = m_idByStartupClass.constFind(windowClass); found != m_idByStartupClass.constEnd())
        return *found;
    return m_idByLowerCaseId.value(windowClass.toLower());
}
