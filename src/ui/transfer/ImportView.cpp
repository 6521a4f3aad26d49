#include "ui/transfer/ImportView.h"

#include "ui/library/FileChooser.h"
#include "ui/transfer/DuplicateResolutionView.h"
#include "ui/transfer/ImportFileStep.h"
#include "ui/transfer/ImportPreviewView.h"
#include "ui/transfer/ImportProgressStep.h"
#include "ui/transfer/ImportSourceStep.h"
#include "ui/transfer/SnippetImportSourceCard.h"
#include "ui/transfer/TransferStyle.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Whether two results are the same read: a new read brings new lists.
bool sameRead(const ImportResult &a, const ImportResult &b)
{
    return a.groups.constData() == b.groups.constData()
        && a.ungroupedSnippets.constData() == b.ungroupedSnippets.constData()
        && a.warnings.constData() == b.warnings.constData() && a.errors.constData() == b.errors.constData();
}

QString fileFilter(SnippetImportSource source)
{
    return QStringLiteral("%1 exports (%2)")
        .arg(SnippetImportSources::displayName(source), SnippetImportSources::fileNameFilters(source).join(u' '));
}

} // namespace

ImportView::ImportView(SnippetStore &store, Importers importers, QWidget *parent)
    : TransferDialog(QStringLiteral("Import Snippets"), parent)
    , m_viewModel(new ImportViewModel(store, std::move(importers), this))
    , m_steps(new QStackedWidget(this))
    , m_sources(new ImportSourceStep(m_steps))
    , m_file(new ImportFileStep(m_steps))
    , m_preview(new ImportPreviewView(m_steps))
    , m_progress(new ImportProgressStep(m_steps))
    , m_duplicates(new DuplicateResolutionView(*m_viewModel, m_steps))
    , m_back(TransferStyle::button(QStringLiteral("Back"), QStringLiteral("import-back"), this))
    , m_cancel(TransferStyle::button(QStringLiteral("Cancel"), QStringLiteral("import-cancel"), this))
    , m_import(TransferStyle::button(QString(), QStringLiteral("import-import"), this))
{
    setObjectName(QStringLiteral("import-dialog"));
    setMinimumSize(500, 500);
    resize(600, 600);
    for (QWidget *step :
        {static_cast<QWidget *>(m_sources), static_cast<QWidget *>(m_file), static_cast<QWidget *>(m_preview),
            static_cast<QWidget *>(m_progress), static_cast<QWidget *>(m_duplicates)})
        m_steps->addWidget(step);

    auto *footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("import-footer"));
    auto *footerLayout = new QHBoxLayout(footer);
    footerLayout->addWidget(m_back);
    footerLayout->addStretch();
    footerLayout->addWidget(m_cancel);
    footerLayout->addWidget(m_import);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_steps, 1);
    layout->addWidget(TransferStyle::divider(Qt::Horizontal, this));
    layout->addWidget(footer);

    connect(m_sources, &ImportSourceStep::sourceChosen, this,
        [this](SnippetImportSource source) { m_viewModel->setSelectedSource(source); });
    connect(m_file, &ImportFileStep::chooseFile, this, [this] { openFilePicker(false); });
    connect(m_file, &ImportFileStep::chooseFolder, this, [this] { openFilePicker(true); });
    connect(m_back, &QPushButton::clicked, this, [this] {
        if (m_viewModel->importResult())
            m_viewModel->clearImportResult();
        else
            m_viewModel->setSelectedSource(std::nullopt);
    });
    connect(m_cancel, &QPushButton::clicked, this, &ImportView::cancel);
    connect(m_import, &QPushButton::clicked, this, &ImportView::importSnippets);
    connect(m_viewModel, &ImportViewModel::changed, this, &ImportView::refresh);
    refresh();
    m_sources->firstCard()->setFocus(Qt::OtherFocusReason);
}

void ImportView::refresh()
{
    showStep();
    updateFooter();
    showErrorAlert();
    followImport();
}

void ImportView::showStep()
{
    QWidget *step = m_file;
    // Decided clashes give way to the progress while the snippets go in.
    if (m_viewModel->showDuplicateResolution() && !m_viewModel->isCommitting()) {
        step = m_duplicates;
        m_duplicates->rebuild(m_viewModel->pendingConflictCount());
    } else if (m_viewModel->isImporting() && m_viewModel->importResult()) {
        step = m_progress;
        m_progress->showProgress(m_viewModel->importResult()->totalSnippetCount(), m_viewModel->importProgress(),
            m_viewModel->isCommitting());
    } else if (!m_viewModel->selectedSource()) {
        step = m_sources;
    } else if (const auto &result = m_viewModel->importResult()) {
        step = m_preview;
        if (!m_shownResult || !sameRead(*m_shownResult, *result)) {
            m_shownResult = result;
            m_preview->showResult(*result);
        }
    } else {
        m_file->showSource(*m_viewModel->selectedSource());
    }
    if (!m_viewModel->importResult())
        m_shownResult.reset();
    if (m_steps->currentWidget() == step)
        return;
    m_steps->setCurrentWidget(step);
    if (step == m_sources)
        m_sources->firstCard()->setFocus(Qt::OtherFocusReason);
    else if (step == m_file)
        m_file->chooseFileButton()->setFocus(Qt::OtherFocusReason);
    else if (step == m_preview)
        m_preview->list()->setFocus(Qt::OtherFocusReason);
}

void ImportView::updateFooter()
{
    const bool resolving = m_viewModel->showDuplicateResolution() && !m_viewModel->isCommitting();
    const bool importing = m_viewModel->isImporting();
    const auto &result = m_viewModel->importResult();
    m_back->setVisible(!resolving && !importing && (result || m_viewModel->selectedSource()));
    m_cancel->setVisible(!resolving);
    // The progress step says why.
    m_cancel->setEnabled(!m_viewModel->isCommitting());
    m_import->setVisible(!resolving && !importing && result);
    if (result) {
        const qsizetype count = result->totalSnippetCount();
        m_import->setText(QStringLiteral("Import %1 Snippets").arg(count));
        m_import->setEnabled(count > 0);
    }
}

// A commit clears the result: the import is done, straight from the preview
// or after the clashes were decided. A cancelled import keeps it.
void ImportView::followImport()
{
    const bool busy = m_viewModel->isImporting() || m_viewModel->showDuplicateResolution();
    const bool ended = m_wasBusy && !busy;
    m_wasBusy = busy;
    if (ended && !m_viewModel->importResult())
        accept();
}

// Cancel stops an import under way and keeps the dialog; otherwise it closes.
void ImportView::cancel()
{
    if (m_viewModel->isImporting())
        m_viewModel->cancelImport();
    else
        reject();
}

void ImportView::showErrorAlert()
{
    if (!m_viewModel->showError() || isUp(m_errorAlert))
        return;
    m_errorAlert = openAlert(QStringLiteral("Import Error"), m_viewModel->errorMessage(),
        QStringLiteral("import-error"), [this] { m_viewModel->setShowError(false); });
}

void ImportView::openFilePicker(bool folder)
{
    const std::optional<SnippetImportSource> source = m_viewModel->selectedSource();
    if (!source || isUp(m_filePicker))
        return;
    QFileDialog *picker = FileChooser::make(this, QStringLiteral("import-file-picker"));
    picker->setAcceptMode(QFileDialog::AcceptOpen);
    if (folder) {
        picker->setWindowTitle(QStringLiteral("Choose Folder"));
        picker->setFileMode(QFileDialog::Directory);
        picker->setOption(QFileDialog::ShowDirsOnly);
    } else {
        picker->setWindowTitle(QStringLiteral("Choose File"));
        picker->setFileMode(QFileDialog::ExistingFile);
        picker->setNameFilter(fileFilter(*source));
    }
    connect(picker, &QFileDialog::fileSelected, this, [this](const QString &path) {
        m_viewModel->setShowFilePicker(false);
        m_viewModel->handleFileImporterResult(path);
    });
    connect(picker, &QFileDialog::rejected, this, [this] { m_viewModel->setShowFilePicker(false); });
    m_filePicker = picker;
    m_viewModel->setShowFilePicker(true);
    picker->open();
}

void ImportView::importSnippets()
{
    m_viewModel->performImport();
}
