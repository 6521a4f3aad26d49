#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

// The keys of a desktop entry file's main group that this program reads.
struct DesktopEntryFile
{
    QString type;
    // Name in the first of the reader's languages the file has, else the
    // untranslated Name.
    QString name;
    // An icon-theme name or an absolute path.
    QString icon;
    QString startupWindowClass;
    QStringList categories;
    bool hidden = false;
    bool noDisplay = false;

    // An application a user may be shown: Type=Application with a name,
    // neither Hidden nor NoDisplay.
    bool isListedApplication() const;

    // None when the contents have no [Desktop Entry] group. `languages`:
    // the locale names to look for in Name[…], most wanted first.
    static std::optional<DesktopEntryFile> parse(QByteArrayView contents, const QStringList &languages);

    // The user's message languages as desktop entries name them, from
    // LC_ALL, LC_MESSAGES or LANG: "sr_RS@latin" gives sr_RS@latin, sr_RS,
    // sr@latin and sr.
    static QStringList userLanguages();
};
