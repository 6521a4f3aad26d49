#pragma once

#include "transfer/ExportService.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <optional>

class SnippetStore;

// The state and logic behind the export sheet: prepares the chosen format
// off the main thread over copies of the library, then writes the bytes
// atomically where the user saves them and reports warnings or failures.
// Lives on the main thread; `changed()` announces every change of state.
class ExportViewModel final : public QObject
{
    Q_OBJECT

public:
    ExportViewModel(SnippetStore &store, ExportService::ImageReader readImage, QObject *parent = nullptr);

    ExportFormat selectedFormat() const { return m_selectedFormat; }
    void setSelectedFormat(ExportFormat format);
    bool showFileSaver() const { return m_showFileSaver; }
    bool showError() const { return m_showError; }
    void setShowError(bool show);
    const QString &errorMessage() const { return m_errorMessage; }
    bool showExportWarning() const { return m_showExportWarning; }
    const QStringList &exportWarnings() const { return m_exportWarnings; }
    const std::optional<QByteArray> &preparedExportData() const { return m_preparedExportData; }
    bool isPreparingExport() const { return m_isPreparingExport; }
    const QStringList &preparedExportWarnings() const { return m_preparedExportWarnings; }
    const std::optional<QString> &preparedExportError() const { return m_preparedExportError; }
    // Set once the sheet has nothing more to show and should close.
    bool shouldDismiss() const { return m_shouldDismiss; }

    qsizetype snippetCount() const;
    qsizetype groupCount() const;
    bool canExport() const { return snippetCount() > 0 && !m_isPreparingExport; }
    // "Will export 3 snippets in 2 groups as CSV", or "No snippets to export".
    QString note() const;
    QString defaultFileName() const;

    QCoro::Task<> prepareExport();
    // The save panel's outcome: the chosen path (written here, atomically),
    // or a cancellation, which releases the prepared bytes and shows nothing.
    void saveTo(const QString &path);
    void saveCancelled();
    // "OK" on the warnings alert.
    void acknowledgeWarnings();

signals:
    void changed();

private:
    template <typename T> void assign(T &field, T value);

    SnippetStore &m_store;
    ExportService::ImageReader m_readImage;
    ExportFormat m_selectedFormat = ExportFormat::Json;
    bool m_showFileSaver = false;
    bool m_showError = false;
    QString m_errorMessage;
    bool m_showExportWarning = false;
    QStringList m_exportWarnings;
    std::optional<QByteArray> m_preparedExportData;
    bool m_isPreparingExport = false;
    QStringList m_preparedExportWarnings;
    std::optional<QString> m_preparedExportError;
    bool m_shouldDismiss = false;
};
