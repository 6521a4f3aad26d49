#include "transfer/ExportViewModel.h"

#include "base/AtomicFile.h"
#include "base/CountedNoun.h"
#include "storage/SnippetStore.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

ExportViewModel::ExportViewModel(SnippetStore &store, ExportService::ImageReader readImage, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_readImage(std::move(readImage))
{ }

template <typename T> void ExportViewModel::assign(T &field, T value)
{
    if (field == value)
        return;
    field = std::move(value);
    emit changed();
}

void ExportViewModel::setSelectedFormat(ExportFormat format)
{
    assign(m_selectedFormat, format);
}

void ExportViewModel::setShowError(bool show)
{
    assign(m_showError, show);
}

qsizetype ExportViewModel::snippetCount() const
{
    return m_store.usageStatistics().totalSnippets;
}

qsizetype ExportViewModel::groupCount() const
{
    return m_store.groups().size();
}

QString ExportViewModel::note() const
{
    if (snippetCount() == 0)
        return QStringLiteral("No snippets to export");
    return QStringLiteral("Will export %1 in %2 as %3")
        .arg(countedNoun(snippetCount(), u"snippet", u"snippets"), countedNoun(groupCount(), u"group", u"groups"),
            ExportFormats::rawValue(m_selectedFormat));
}

QString ExportViewModel::defaultFileName() const
{
    return ExportService::defaultFileName(m_selectedFormat, QDate::currentDate());
}

QCoro::Task<> ExportViewModel::prepareExport()
{
    assign(m_isPreparingExport, true);
    // A snippet without a valid abbreviation is not saved yet, and no
    // format can hold it usefully.
    QList<Snippet> snippets = m_store.activeSnippets();
    snippets.removeIf([](const Snippet &snippet) { return !Snippet::isValidAbbreviation(snippet.abbreviation); });
    const QList<SnippetGroup> groups = m_store.groups();
    const ExportFormat format = m_selectedFormat;
    const ExportService::ImageReader readImage = m_readImage;
    QPointer<ExportViewModel> self(this);
    // The future is made apart from the co_await: g++ 12 may destroy a
    // closure that is a temporary of the awaited expression twice.
    QFuture<ExportOutcome> writing = QtConcurrent::run([=]() -> ExportOutcome {
        switch (format) {
        case ExportFormat::Json:
            return ExportService::exportJSON(snippets, groups, readImage, QDateTime::currentDateTimeUtc());
        case ExportFormat::Csv:
            return ExportService::exportCSV(snippets, groups);
        case ExportFormat::TextExpander:
            return ExportService::exportTextExpander(snippets, groups);
        }
        return ExportError {ExportError::Kind::EncodingFailed};
    });
    ExportOutcome outcome = co_await writing;
    if (!self)
        co_return;
    if (auto *output = std::get_if<ExportOutput>(&outcome)) {
        m_preparedExportData = std::move(output->bytes);
        m_preparedExportWarnings = std::move(output->warnings);
        m_preparedExportError.reset();
        m_showFileSaver = true;
    } else {
        const QString description = std::get<ExportError>(outcome).description();
        m_preparedExportData.reset();
        m_preparedExportWarnings.clear();
        m_preparedExportError = description;
        m_showFileSaver = false;
        m_errorMessage = QStringLiteral("Export failed: ") + description;
        m_showError = true;
    }
    m_isPreparingExport = false;
    emit changed();
}

void ExportViewModel::saveTo(const QString &path)
{
    const QStringList warnings = m_preparedExportWarnings;
    const QByteArray bytes = m_preparedExportData.value_or(QByteArray());
    m_preparedExportData.reset();
    m_showFileSaver = false;
    if (const auto failure = AtomicFile::write(path, bytes)) {
        m_errorMessage = failure->detail;
        m_showError = true;
    } else if (warnings.isEmpty()) {
        m_shouldDismiss = true;
    } else {
        m_exportWarnings = warnings;
        m_showExportWarning = true;
    }
    emit changed();
}

void ExportViewModel::saveCancelled()
{
    m_preparedExportData.reset();
    m_showFileSaver = false;
    emit changed();
}

void ExportViewModel::acknowledgeWarnings()
{
    m_showExportWarning = false;
    m_shouldDismiss = true;
    emit changed();
}
