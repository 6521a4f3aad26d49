#include "platform/linux/AutostartLoginItem.h"

#include "base/Logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace {
VERBATIX_LOGGING_CATEGORY(lcLoginItem, "LaunchAtLogin")

const QString entryName = QStringLiteral("com.corvenhale.Verbatix.desktop");

QString loggedFailure(const QString &reason)
{
    qCCritical(lcLoginItem).noquote() << "Failed to update launch at login:" << reason;
    return reason;
}

// The value of `key` in the [Desktop Entry] group, or empty.
QString desktopEntryValue(const QByteArray &entry, QByteArrayView key)
{
    bool inMainGroup = false;
    for (const QByteArray &rawLine : entry.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.startsWith('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (inMainGroup && equals > 0 && line.first(equals).trimmed() == key)
            return QString::fromUtf8(line.sliced(equals + 1).trimmed());
    }
    return {};
}

// Escapes for a string value of a desktop entry.
QString escapedStringValue(const QString &text)
{
    QString escaped;
    for (const QChar character : text) {
        switch (character.unicode()) {
        case '\\':
            escaped += QStringLiteral("\\\\");
            break;
        case '\n':
            escaped += QStringLiteral("\\n");
            break;
        case '\t':
            escaped += QStringLiteral("\\t");
            break;
        case '\r':
            escaped += QStringLiteral("\\r");
            break;
        default:
            escaped += character;
        }
    }
    return escaped;
}

} // namespace

AutostartLoginItem::AutostartLoginItem(const QString &autostartFolder, const QString &executable)
    : m_folder(autostartFolder)
    , m_executable(executable)
{ }

AutostartLoginItem AutostartLoginItem::forCurrentUser()
{
    return AutostartLoginItem(
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart"),
        QCoreApplication::applicationFilePath());
}

QString AutostartLoginItem::entryPath() const
{
    return m_folder + QLatin1Char('/') + entryName;
}

bool AutostartLoginItem::isEnabled() const
{
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray entry = file.readAll();
    return desktopEntryValue(entry, "Hidden") != QLatin1String("true")
        && desktopEntryValue(entry, "X-GNOME-Autostart-enabled") != QLatin1String("false");
}

std::optional<QString> AutostartLoginItem::setEnabled(bool enabled)
{
    if (!enabled) {
        QFile file(entryPath());
        if (file.exists() && !file.remove())
            return loggedFailure(file.errorString());
        return std::nullopt;
    }
    if (!QDir().mkpath(m_folder))
        return loggedFailure(QStringLiteral("cannot create the folder %1").arg(m_folder));
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Verbatix\n"
                                         "Comment=Expands abbreviations into snippets as you type\n"
                                         "Icon=com.corvenhale.Verbatix\n"
                                         "Exec=%1\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(execArgument(m_executable));
    QSaveFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly) || file.write(entry.toUtf8()) < 0 || !file.commit())
        return loggedFailure(file.errorString());
    return std::nullopt;
}

QString AutostartLoginItem::execArgument(const QString &path)
{
    // Quoted as a whole: inside the quotes only " ` $ and \ take a
    // backslash. A literal % is doubled so it is not read as a field code;
    // then the line is escaped as any string value.
    QString quoted = QStringLiteral("\"");
    for (const QChar character : path) {
        if (character == u'"' || character == u'`' || character == u'$' || character == u'\\')
            quoted += u'\\';
        quoted += character;
        if (character == u'%')
            quoted += u'%';
    }
    quoted += u'"';
    return escapedStringValue(quoted);
}
