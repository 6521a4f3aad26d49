#pragma once

#include "transfer/ImportViewModel.h"
#include "ui/transfer/TransferDialog.h"

#include <QFileDialog>
#include <QPointer>

class DuplicateResolutionView;
class ImportFileStep;
class ImportProgressStep;
class ImportPreviewView;
class ImportSourceStep;
class QMessageBox;
class QPushButton;
class QStackedWidget;

// The import dialog over one ImportViewModel, made with the dialog: choose
// the application, pick its file, review what was read, import, and decide
// the clashes. Everything it shows is the view model's state; it keeps none
// of its own beyond which of its windows are open.
class ImportView final : public TransferDialog
{
    Q_OBJECT

public:
    ImportView(SnippetStore &store, Importers importers, QWidget *parent = nullptr);

    ImportViewModel &viewModel() { return *m_viewModel; }

    // The file dialog while it is open.
    QFileDialog *filePicker() const { return isUp(m_filePicker) ? m_filePicker.data() : nullptr; }

private:
    void refresh();
    void showStep();
    void updateFooter();
    void followImport();
    void cancel();
    void showErrorAlert();
    void openFilePicker(bool folder);
    void importSnippets();

    ImportViewModel *m_viewModel;
    QStackedWidget *m_steps;
    ImportSourceStep *m_sources;
    ImportFileStep *m_file;
    ImportPreviewView *m_preview;
    ImportProgressStep *m_progress;
    DuplicateResolutionView *m_duplicates;
    QPushButton *m_back;
    QPushButton *m_cancel;
    QPushButton *m_import;
    QPointer<QFileDialog> m_filePicker;
    QPointer<QMessageBox> m_errorAlert;
    // An import was under way (prepared, its clashes shown, or committed).
    bool m_wasBusy = false;
    // The lists of the result on show, to tell a new read from a redraw.
    std::optional<ImportResult> m_shownResult;
};
