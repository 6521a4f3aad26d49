#include "ui/library/LoadFailureAlert.h"

#include "base/DataFolder.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include <algorithm>

namespace LoadFailureAlert {

namespace {

// What the file holds, as the user knows it, and what the program went on with.
struct Words
{
    const char *contents;
    const char *replacement;
};

Words wordsFor(LibraryFile file)
{
    switch (file) {
    case LibraryFile::Snippets:
        return {"your snippet library", "a new library was started"};
    case LibraryFile::Groups:
        return {"your snippet groups", "your snippets are shown ungrouped"};
    case LibraryFile::Settings:
        return {"your settings", "the default settings are in use"};
    case LibraryFile::Versions:
        return {"your snippets' version history", "a new version history was started"};
    }
    Q_UNREACHABLE();
    return {};
}

// The first few names, quoted, and how many more there are.
QString listed(const QStringList &names)
{
    constexpr qsizetype shown = 5;
    constexpr qsizetype longestName = 40;
    QStringList quoted;
    for (const QString &name : names.first(std::min(shown, names.size()))) {
        const QString elided = name.size() > longestName ? name.first(longestName) + u'…' : name;
        quoted.append(u'“' + elided + u'”');
    }
    QString list = quoted.join(QStringLiteral(", "));
    if (names.size() > shown)
        list += QStringLiteral(" and %1 more").arg(names.size() - shown);
    return list;
}

// "1 entry", "21 entries"; settings are counted as settings.
QString counted(qsizetype count, LibraryFile file)
{
    if (file == LibraryFile::Settings)
        return count == 1 ? QStringLiteral("1 setting") : QStringLiteral("%1 settings").arg(count);
    return count == 1 ? QStringLiteral("1 entry") : QStringLiteral("%1 entries").arg(count);
}

QString salvagedText(const UnreadableFile &file, const SalvagedRecords &salvaged)
{
    const QString setAside = QFileInfo(*file.setAsidePath).fileName();
    QString text = QStringLiteral("Verbatix couldn't read all of %1. It set the file aside as %2 and kept the %3 it "
                                  "could read.")
                       .arg(QLatin1String(wordsFor(file.file).contents), setAside, counted(salvaged.kept, file.file));
    const QString lost = counted(salvaged.onlyInCopy, file.file);
    if (salvaged.brokeOff) {
        text += salvaged.onlyInCopy > 0
            ? QStringLiteral(" The file breaks off early: %1 and whatever follows the break are only in the set-aside "
                             "copy.")
                  .arg(lost)
            : QStringLiteral(" The file breaks off early: whatever follows the break is only in the set-aside copy.");
    } else {
        text += salvaged.onlyInCopy == 1 ? QStringLiteral(" %1 is only in the set-aside copy.").arg(lost)
                                         : QStringLiteral(" %1 are only in the set-aside copy.").arg(lost);
    }
    if (file.file == LibraryFile::Settings) {
        text += salvaged.onlyInCopy == 1 ? QStringLiteral(" That setting is back to its default.")
                                         : QStringLiteral(" Those settings are back to their defaults.");
    }
    return text + QStringLiteral(" See Help to restore it.");
}

} // namespace

QString title(const UnreadableFile &file)
{
    if (!file.unreadEntries.isEmpty())
        return QStringLiteral("Library Entries Not Read");
    return file.setAsidePath ? QStringLiteral("Library File Set Aside") : QStringLiteral("Library File Not Read");
}

QString text(const UnreadableFile &file)
{
    const Words words = wordsFor(file.file);
    if (file.unreadEntries.size() == 1) {
        return QStringLiteral("Verbatix couldn't read 1 entry of %1: %2. It is kept in %3 exactly as it is and is "
                              "not shown; the rest was read as usual.")
            .arg(QLatin1String(words.contents), listed(file.unreadEntries), fileNameOf(file.file));
    }
    if (!file.unreadEntries.isEmpty()) {
        return QStringLiteral("Verbatix couldn't read %1 entries of %2: %3. They are kept in %4 exactly as they are "
                              "and are not shown; the rest was read as usual.")
            .arg(QString::number(file.unreadEntries.size()), QLatin1String(words.contents),
                listed(file.unreadEntries), fileNameOf(file.file));
    }
    if (file.salvaged && file.setAsidePath)
        return salvagedText(file, *file.salvaged);
    const QString read = QStringLiteral("Verbatix couldn't read %1.").arg(QLatin1String(words.contents));
    if (!file.setAsidePath) {
        return read
            + QStringLiteral(" The file %1 was left in place and will not be overwritten, so changes to it are not "
                             "saved until Verbatix can read it or it is moved away.")
                  .arg(fileNameOf(file.file));
    }
    return read
        + QStringLiteral(" It was set aside as %1 and %2. Your old file is kept; see Help to restore it.")
              .arg(QFileInfo(*file.setAsidePath).fileName(), QLatin1String(words.replacement));
}

void show(const UnreadableFile &file, QWidget *parent)
{
    auto *alert = new QMessageBox(QMessageBox::Warning, title(file), text(file), QMessageBox::Ok, parent);
    alert->setObjectName(QStringLiteral("load-failure-alert"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    // With two buttons the box finds no escape button of its own, and would
    // then refuse to close, also when the program quits.
    alert->setEscapeButton(QMessageBox::Ok);
    QPushButton *openFolder = alert->addButton(QStringLiteral("Open Data Folder"), QMessageBox::ActionRole);
    openFolder->setObjectName(QStringLiteral("open-data-folder"));
    // An action button would close the alert; the folder opens beside it.
    openFolder->disconnect();
    QObject::connect(openFolder, &QPushButton::clicked, alert,
        [] { QDesktopServices::openUrl(QUrl::fromLocalFile(DataFolder::path())); });
    alert->open();
}

QDialog *openOn(QWidget &window)
{
    for (auto *alert : window.findChildren<QMessageBox *>(QStringLiteral("load-failure-alert"))) {
        if (alert->isVisible())
            return alert;
    }
    return nullptr;
}

} // namespace LoadFailureAlert
