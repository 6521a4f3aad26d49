#include "ui/panels/SyncTab.h"

#include "storage/SettingsStore.h"
#include "sync/SyncService.h"
#include "ui/library/FileChooser.h"
#include "ui/panels/PreferenceControls.h"
#include "ui/panels/PreferenceWrites.h"
#include "ui/panels/SyncStatusText.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

const QString backupFileName = QStringLiteral("Verbatix Backup.json");

} // namespace

QString SyncTab::syncToggleTitle()
{
    return tr("Enable Sync");
}

// Where the library really goes: the PostgreSQL server of the libpq service
// "verbatix", readable there by its administrators.
QString SyncTab::syncCaption()
{
    return tr("Stored on the PostgreSQL server set up for Verbatix: encrypted with TLS on the way to another machine, "
              "not on the server.");
}

SyncTab::SyncTab(Collaborators collaborators, QWidget *parent)
    : QWidget(parent)
    , m_collaborators(std::move(collaborators))
{
    SettingsStore &settings = m_collaborators.settings;
    auto *form = new PreferenceForm(QStringLiteral("sync-tab"));

    QVBoxLayout *sync = form->addSection(QString(), QStringLiteral("sync-settings"));
    m_syncToggle = new PreferenceSwitch(syncToggleTitle(), QStringLiteral("sync-toggle"));
    QString caption = syncCaption();
    caption[0] = caption[0].toLower();
    m_syncToggle->setAccessibleName(syncToggleTitle() + QStringLiteral(" \u2014 ") + caption);
    sync->addWidget(m_syncToggle);
    auto *syncCaptionLabel = new PreferenceCaption(syncCaption(), QStringLiteral("sync-caption"));
    syncCaptionLabel->setHiddenFromAccessibility(true);
    sync->addWidget(syncCaptionLabel);
    m_status = new PreferenceCaption(QString(), QStringLiteral("sync-status"));
    sync->addWidget(m_status);

    QVBoxLayout *backup = form->addSection(tr("Backup"), QStringLiteral("sync-backup"));
    auto *exportButton = new QPushButton(tr("Export All Snippets..."));
    exportButton->setObjectName(QStringLiteral("backup-export"));
    auto *importButton = new QPushButton(tr("Import Backup..."));
    importButton->setObjectName(QStringLiteral("backup-import"));
    backup->addWidget(exportButton, 0, Qt::AlignLeft);
    backup->addWidget(importButton, 0, Qt::AlignLeft);
    form->finish(this);

    // Written at once: a switch-on starts the upload of the whole library,
    // and a crash during it must not come back with sync off. The write
    // starts before the switch-on's own first writes, which on a busy disk
    // can take seconds.
    connect(m_syncToggle, &QCheckBox::toggled, this, [&settings](bool on) {
        PreferenceWrites::setField(settings, &AppSettings::syncEnabled, on, SettingsStore::Write::AtOnce);
    });
    connect(exportButton, &QPushButton::clicked, this, &SyncTab::exportAllSnippets);
    connect(importButton, &QPushButton::clicked, this, &SyncTab::importBackup);
    connect(&settings, &SettingsStore::settingsChanged, this, &SyncTab::refresh);
    if (SyncService *service = m_collaborators.sync) {
        connect(service, &SyncService::syncStatusChanged, this, &SyncTab::refresh);
        connect(service, &SyncService::lastSyncDateChanged, this, &SyncTab::refresh);
    }
    refresh();
}

void SyncTab::refresh()
{
    const bool enabled = m_collaborators.settings.settings().syncEnabled;
    m_syncToggle->showValue(enabled);
    const SyncService *service = m_collaborators.sync;
    const QString status = SyncStatusText::of({
        .syncEnabled = enabled,
        .serviceExists = service != nullptr,
        .status = service ? service->syncStatus() : SyncStatus::disabled(),
        .lastSync = service ? service->lastSyncDate() : std::nullopt,
    });
    m_status->setText(status);
    m_status->setVisible(!status.isEmpty());
}

QFileDialog *SyncTab::makeFileDialog(const QString &name, const QString &title)
{
    QFileDialog *dialog = FileChooser::make(this, name);
    dialog->setWindowTitle(title);
    dialog->setNameFilter(tr("JSON (*.json)"));
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    m_fileDialog = dialog;
    return dialog;
}

void SyncTab::exportAllSnippets()
{
    QFileDialog *saver = makeFileDialog(QStringLiteral("backup-export-file"), tr("Export All Snippets"));
    saver->setAcceptMode(QFileDialog::AcceptSave);
    saver->setFileMode(QFileDialog::AnyFile);
    saver->setDefaultSuffix(QStringLiteral("json"));
    saver->selectFile(backupFileName);
    connect(
        saver, &QFileDialog::fileSelected, this,
        [this](const QString &path) {
            if (m_collaborators.backup.exportTo)
                m_collaborators.backup.exportTo(path, [tab = QPointer(this)](std::optional<QString> failure) {
                    if (tab)
                        tab->showFailure(failure);
                });
        },
        Qt::QueuedConnection);
    saver->open();
}

void SyncTab::importBackup()
{
    QFileDialog *picker = makeFileDialog(QStringLiteral("backup-import-file"), tr("Import Backup"));
    picker->setAcceptMode(QFileDialog::AcceptOpen);
    picker->setFileMode(QFileDialog::ExistingFile);
    connect(picker, &QFileDialog::fileSelected, this, &SyncTab::confirmRestore, Qt::QueuedConnection);
    picker->open();
}

// A restore replaces the whole library and its files: one stray click must
// not cost the user's snippets.
void SyncTab::confirmRestore(const QString &path)
{
    auto *confirmation = new QMessageBox(QMessageBox::Warning, tr("Replace Library?"),
        tr("Replace all snippets, groups and settings with the contents of this backup?"), QMessageBox::NoButton, this);
    confirmation->setObjectName(QStringLiteral("backup-replace-confirmation"));
    confirmation->setAttribute(Qt::WA_DeleteOnClose);
    confirmation->setInformativeText(tr("The library you have now is replaced as a whole."));
    QPushButton *replace = confirmation->addButton(tr("Replace"), QMessageBox::DestructiveRole);
    replace->setObjectName(QStringLiteral("backup-replace"));
    QPushButton *cancel = confirmation->addButton(tr("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("backup-replace-cancel"));
    confirmation->setDefaultButton(cancel);
    connect(confirmation, &QMessageBox::buttonClicked, this, [this, replace, path](QAbstractButton *clicked) {
        if (clicked != replace || !m_collaborators.backup.importFrom)
            return;
        m_collaborators.backup.importFrom(path, [tab = QPointer(this)](std::optional<QString> failure) {
            if (tab)
                tab->showFailure(failure);
        });
    });
    m_messageBox = confirmation;
    confirmation->open();
}

void SyncTab::showFailure(const std::optional<QString> &failure)
{
    if (!failure)
        return;
    auto *alert = new QMessageBox(QMessageBox::Warning, tr("Action Failed"), *failure, QMessageBox::NoButton, this);
    alert->setObjectName(QStringLiteral("backup-failed-alert"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->addButton(tr("OK"), QMessageBox::AcceptRole)->setObjectName(QStringLiteral("backup-failed-ok"));
    m_messageBox = alert;
    alert->open();
}
