#include "ui/transfer/ExportView.h"

#include "base/CountedNoun.h"
#include "storage/SnippetStore.h"
#include "ui/library/FileChooser.h"
#include "ui/library/Theme.h"
#include "ui/transfer/ExportFormatCard.h"
#include "ui/transfer/StepHeading.h"
#include "ui/transfer/TransferStyle.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

QString saveFilter(ExportFormat format)
{
    return QStringLiteral("%1 (*.%2)").arg(ExportFormats::rawValue(format), ExportFormats::fileExtension(format));
}

QLabel *summaryPart(const QString &text, bool emphasised, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(emphasised ? Theme::Font::appSubheadlineMedium() : TransferStyle::subheadline());
    if (!emphasised)
        Theme::useSecondaryText(label);
    return label;
}

} // namespace

ExportView::ExportView(SnippetStore &store, ExportService::ImageReader readImage, QWidget *parent)
    : TransferDialog(QStringLiteral("Export Snippets"), parent)
    , m_viewModel(new ExportViewModel(store, std::move(readImage), this))
    , m_cards(new QButtonGroup(this))
    , m_cancel(TransferStyle::button(QStringLiteral("Cancel"), QStringLiteral("export-cancel"), this))
    , m_export(TransferStyle::button(QString(), QStringLiteral("export-export"), this))
{
    setObjectName(QStringLiteral("export-dialog"));
    setFixedSize(550, 500);
    auto *footer = new QWidget(this);
    auto *footerLayout = new QHBoxLayout(footer);
    footerLayout->addStretch();
    footerLayout->addWidget(m_cancel);
    footerLayout->addWidget(m_export);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeContent(), 1);
    layout->addWidget(TransferStyle::divider(Qt::Horizontal, this));
    layout->addWidget(footer);

    // The footer follows the cards, as it is drawn.
    setTabOrder(m_cards->buttons().constLast(), m_cancel);
    setTabOrder(m_cancel, m_export);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_export, &QPushButton::clicked, this, [this] { m_viewModel->prepareExport(); });
    connect(m_viewModel, &ExportViewModel::changed, this, &ExportView::refresh);
    connect(&store, &SnippetStore::snippetsChanged, this, &ExportView::refresh);
    connect(&store, &SnippetStore::groupsChanged, this, &ExportView::refresh);
    refresh();
    m_cards->checkedButton()->setFocus(Qt::OtherFocusReason);
}

QWidget *ExportView::makeContent()
{
    auto *content = new QWidget(this);
    auto *layout = new QVBoxLayout(content);
    layout->setSpacing(24);
    layout->addStretch();
    auto *heading = new StepHeading(24, content);
    heading->showHeading(TransferStyle::tintedSymbol(QStringLiteral("square.and.arrow.up.on.square"), 48,
                             TransferStyle::secondary(palette()), devicePixelRatioF()),
        QStringLiteral("Export Snippets"), QStringLiteral("Choose a format to export your snippets"));
    layout->addWidget(heading);

    auto *cards = new QHBoxLayout;
    cards->setSpacing(16);
    cards->setContentsMargins(0, 8, 0, 0);
    for (const ExportFormat format : ExportFormats::all()) {
        auto *card = new ExportFormatCard(format, content);
        m_cards->addButton(card);
        cards->addWidget(card);
        connect(card, &ExportFormatCard::clicked, this, [this, format] { m_viewModel->setSelectedFormat(format); });
    }
    layout->addLayout(cards);
    layout->setAlignment(cards, Qt::AlignHCenter);
    layout->addWidget(makeSummary(), 0, Qt::AlignHCenter);

    auto *note = new QWidget(content);
    auto *noteLayout = new QHBoxLayout(note);
    noteLayout->setContentsMargins(0, 0, 0, 8);
    auto *info = new QLabel(note);
    const int size = QFontMetrics(Theme::Font::appCaption()).height();
    info->setPixmap(TransferStyle::tintedSymbol(
        QStringLiteral("info.circle"), size, TransferStyle::accent(palette()), devicePixelRatioF()));
    m_note = new QLabel(note);
    m_note->setObjectName(QStringLiteral("export-note"));
    m_note->setFont(Theme::Font::appCaption());
    Theme::useSecondaryText(m_note);
    noteLayout->addWidget(info);
    noteLayout->addWidget(m_note);
    layout->addWidget(note, 0, Qt::AlignHCenter);
    layout->addStretch();
    return content;
}

QWidget *ExportView::makeSummary()
{
    auto *summary = new QWidget(this);
    summary->setObjectName(QStringLiteral("export-summary"));
    auto *layout = new QHBoxLayout(summary);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_snippetCount = summaryPart(QString(), true, summary);
    m_snippetCount->setObjectName(QStringLiteral("export-snippet-count"));
    m_groupCount = summaryPart(QString(), true, summary);
    m_groupCount->setObjectName(QStringLiteral("export-group-count"));
    layout->addWidget(summaryPart(QStringLiteral("Exporting"), false, summary));
    layout->addWidget(m_snippetCount);
    layout->addWidget(summaryPart(QStringLiteral("in"), false, summary));
    layout->addWidget(m_groupCount);
    return summary;
}

QString ExportView::defaultSaveFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

void ExportView::refresh()
{
    for (QAbstractButton *button : m_cards->buttons()) {
        auto *card = static_cast<ExportFormatCard *>(button);
        card->setChecked(card->format() == m_viewModel->selectedFormat());
    }
    m_snippetCount->setText(countedNoun(m_viewModel->snippetCount(), u"snippet", u"snippets"));
    m_groupCount->setText(countedNoun(m_viewModel->groupCount(), u"group", u"groups"));
    m_note->setText(m_viewModel->note());
    m_export->setText(
        m_viewModel->isPreparingExport() ? QStringLiteral("Preparing\u2026") : QStringLiteral("Export..."));
    m_export->setEnabled(m_viewModel->canExport());
    if (m_viewModel->showFileSaver() && !isUp(m_fileSaver))
        openFileSaver();
    showAlerts();
    if (m_viewModel->shouldDismiss())
        accept();
}

void ExportView::showAlerts()
{
    if (m_viewModel->showError() && !isUp(m_errorAlert)) {
        m_errorAlert = openAlert(QStringLiteral("Export Error"), m_viewModel->errorMessage(),
            QStringLiteral("export-error"), [this] { m_viewModel->setShowError(false); });
    }
    if (m_viewModel->showExportWarning() && !isUp(m_warningAlert)) {
        m_warningAlert = openAlert(QStringLiteral("Export Completed With Warnings"),
            m_viewModel->exportWarnings().join(QStringLiteral("\n\n")), QStringLiteral("export-warnings"),
            [this] { m_viewModel->acknowledgeWarnings(); });
    }
}

void ExportView::openFileSaver()
{
    const ExportFormat format = m_viewModel->selectedFormat();
    QFileDialog *saver = FileChooser::make(this, QStringLiteral("export-file-saver"));
    saver->setAcceptMode(QFileDialog::AcceptSave);
    saver->setFileMode(QFileDialog::AnyFile);
    saver->setWindowTitle(QStringLiteral("Export Snippets"));
    saver->setNameFilter(saveFilter(format));
    saver->setDefaultSuffix(ExportFormats::fileExtension(format));
    saver->setDirectory(defaultSaveFolder());
    saver->selectFile(m_viewModel->defaultFileName());
    // Saved once the file dialog is gone: a window under a modal one cannot
    // close, and the alerts belong over the export dialog.
    connect(
        saver, &QFileDialog::fileSelected, this, [this](const QString &path) { m_viewModel->saveTo(path); },
        Qt::QueuedConnection);
    connect(saver, &QFileDialog::rejected, this, [this] { m_viewModel->saveCancelled(); });
    m_fileSaver = saver;
    saver->open();
}
