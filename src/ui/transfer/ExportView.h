#pragma once

#include "transfer/ExportViewModel.h"
#include "ui/transfer/TransferDialog.h"

#include <QFileDialog>
#include <QPointer>

class ExportFormatCard;
class QButtonGroup;
class QLabel;
class QMessageBox;
class QPushButton;

// The export dialog over one ExportViewModel, made with the dialog: choose a
// format, see what will be written, prepare it, and save it where the user
// says (the save step is Qt's own file dialog, which asks before replacing
// a file). Counts follow the library while the dialog is open.
class ExportView final : public TransferDialog
{
    Q_OBJECT

public:
    ExportView(SnippetStore &store, ExportService::ImageReader readImage, QWidget *parent = nullptr);

    ExportViewModel &viewModel() { return *m_viewModel; }
    // The save dialog while it is open.
    QFileDialog *fileSaver() const { return isUp(m_fileSaver) ? m_fileSaver.data() : nullptr; }

    // Where the save dialog starts: the Documents folder.
    static QString defaultSaveFolder();

private:
    QWidget *makeContent();
    QWidget *makeSummary();
    void refresh();
    void showAlerts();
    void openFileSaver();

    ExportViewModel *m_viewModel;
    QButtonGroup *m_cards;
    QLabel *m_snippetCount = nullptr;
    QLabel *m_groupCount = nullptr;
    QLabel *m_note = nullptr;
    QPushButton *m_cancel;
    QPushButton *m_export;
    QPointer<QFileDialog> m_fileSaver;
    QPointer<QMessageBox> m_errorAlert;
    QPointer<QMessageBox> m_warningAlert;
};
