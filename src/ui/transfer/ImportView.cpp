#include "ui/transfer/ImportView.h"

#include "ui/library/FileChooser.h"
#include "ui/transfer/DuplicateResolutionView.h"
#include "ui/transfer/ImportFileStep.h"
#include "ui/transfer/ImportPreviewView.h"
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
    , m_duplicates(new DuplicateResolutionView(*m_viewModel, m_steps))
    , m_back(TransferStyle::button(QStringLiteral("Back"), QStringLiteral("import-back"), this))
    , m_cancel(TransferStyle::button(QStringLiteral("Cancel"), QStringLiteral("import-cancel"), this))
    , m_import(TransferStyle::button(QString(), QStringLiteral("import-import"), this))
{
    setObjectName(QStringLiteral("import-dialog"));
    setMinimumSize(500, 500);
    resize(600, 600);
    for (QWidget *step : {static_cast<QWidget *>(m_sources), static_cast<QWidget *>(m_file),
             static_cast<QWidget *>(m_preview), static_cast<QWidget *>(m_duplicates)})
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
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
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
    followDuplicateStep();
}

void ImportView::showStep()
{
    QWidget *step = m_file;
    if (m_viewModel->showDuplicateResolution()) {
        step = m_duplicates;
        m_duplicates->rebuild(m_viewModel->pendingConflictCount());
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
    const bool resolving = m_viewModel->showDuplicateResolution();
    const auto &result = m_viewModel->importResult();
    m_back->setVisible(!resolving && (result || m_viewModel->selectedSource()));
    m_cancel->setVisible(!resolving);
    m_import->setVisible(!resolving && result);
    if (result) {
        const qsizetype count = result->totalSnippetCount();
        m_import->setText(QStringLiteral("Import %1 Snippets").arg(count));
        m_import->setEnabled(count > 0);
    }
}

// The commit after the last clash clears the result: the import is done.
void ImportView::followDuplicateStep()
{
    const bool resolving = m_viewModel->showDuplicateResolution();
    const bool ended = m_wasResolvingDuplicates && !resolving;
    m_wasResolvingDuplicates = resolving;
    if (ended && !m_viewModel->importResult())
        accept();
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
    if (!m_viewModel->showDuplicateResolution())
        accept();
}
