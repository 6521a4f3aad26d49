#include "ui/transfer/TransferDialogs.h"

#include "ui/transfer/ExportView.h"
#include "ui/transfer/ImportView.h"

namespace {

template <typename Dialog> Dialog *present(Dialog *dialog)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

} // namespace

ImportView *showImportDialog(QWidget *parent, SnippetStore &store, Importers importers)
{
    return present(new ImportView(store, std::move(importers), parent));
}

ExportView *showExportDialog(QWidget *parent, SnippetStore &store, ExportService::ImageReader readImage)
{
    return present(new ExportView(store, std::move(readImage), parent));
}
