#include "ui/library/LoadFailureAlert.h"

#include "base/DataFolder.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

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

} // namespace

QString title(const UnreadableFile &file)
{
    return file.setAsidePath ? QStringLiteral("Library File Set Aside") : QStringLiteral("Library File Not Read");
}

QString text(const UnreadableFile &file)
{
    const Words words = wordsFor(file.file);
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

} // namespace LoadFailureAlert
