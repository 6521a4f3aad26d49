#include "platform/linux/DesktopEntryFile.h"

namespace {

// String values may escape a few characters ("\s" is a space).
QString unescaped(QByteArrayView value)
{
    const QString text = QString::fromUtf8(value);
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\\' || i + 1 == text.size()) {
            result += text[i];
            continue;
        }
        switch (text[++i].unicode()) {
        case 's':
            result += u' ';
            break;
        case 'n':
            result += u'\n';
            break;
        case 't':
            result += u'\t';
            break;
        case 'r':
            result += u'\r';
            break;
        default:
            result += text[i];
        }
    }
    return result;
}

bool isTrue(QByteArrayView value)
{
    return value == "true";
}

} // namespace

bool DesktopEntryFile::isListedApplication() const
{
    return type == QLatin1String("Application") && !name.isEmpty() && !hidden && !noDisplay;
}

std::optional<DesktopEntryFile> DesktopEntryFile::parse(QByteArrayView contents, const QStringList &languages)
{
    DesktopEntryFile entry;
    bool seenMainGroup = false;
    bool inMainGroup = false;
    // The rank of the translation kept so far; languages.size() for none.
    qsizetype nameRank = languages.size() + 1;
    for (qsizetype start = 0; start < contents.size();) {
        qsizetype end = contents.indexOf('\n', start);
        if (end < 0)
            end = contents.size();
        const QByteArrayView line = contents.sliced(start, end - start).trimmed();
        start = end + 1;
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            // Keys of a repeated main group are not read again.
            inMainGroup = line == "[Desktop Entry]" && !seenMainGroup;
            seenMainGroup = seenMainGroup || inMainGroup;
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inMainGroup || equals < 0)
            continue;
        const QByteArrayView key = line.first(equals).trimmed();
        const QByteArrayView value = line.sliced(equals + 1).trimmed();
        if (key == "Type")
            entry.type = QString::fromUtf8(value);
        else if (key == "Icon")
            entry.icon = unescaped(value);
        else if (key == "StartupWMClass")
            entry.startupWindowClass = QString::fromUtf8(value);
        else if (key == "Categories")
            entry.categories = QString::fromUtf8(value).split(u';', Qt::SkipEmptyParts);
        else if (key == "Hidden")
            entry.hidden = isTrue(value);
        else if (key == "NoDisplay")
            entry.noDisplay = isTrue(value);
        else if (key == "Name" && nameRank > languages.size()) {
            entry.name = unescaped(value);
            nameRank = languages.size();
        } else if (key.startsWith("Name[") && key.endsWith(']')) {
            const QString language = QString::fromUtf8(key.sliced(5, key.size() - 6));
            const qsizetype rank = languages.indexOf(language);
            if (rank >= 0 && rank < nameRank) {
                entry.name = unescaped(value);
                nameRank = rank;
            }
        }
    }
    if (!seenMainGroup)
        return std::nullopt;
    return entry;
}

QStringList DesktopEntryFile::userLanguages()
{
    QByteArray locale;
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = qgetenv(variable);
        if (!locale.isEmpty())
            break;
    }
    // lang_COUNTRY.ENCODING@MODIFIER; the encoding plays no part.
    QString name = QString::fromLatin1(locale);
    QString modifier;
    if (const qsizetype at = name.indexOf(u'@'); at >= 0) {
        modifier = name.sliced(at);
        name.truncate(at);
    }
    if (const qsizetype dot = name.indexOf(u'.'); dot >= 0)
        name.truncate(dot);
    if (name.isEmpty() || name == QLatin1String("C") || name == QLatin1String("POSIX"))
        return {};
    const QString language = name.section(u'_', 0, 0);
    QStringList languages;
    const auto add = [&](const QString &candidate) {
        if (!languages.contains(candidate))
            languages.append(candidate);
    };
    if (!modifier.isEmpty())
        add(name + modifier);
    add(name);
    if (!modifier.isEmpty())
        add(language + modifier);
    add(language);
    return languages;
}
