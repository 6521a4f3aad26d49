#pragma once

#include "transfer/ExportService.h"
#include "transfer/SnippetImportSource.h"

class ExportView;
class ImportView;
class QWidget;
class SnippetStore;

// How the main window opens the transfer dialogs: each call makes a new
// dialog with a new view model, window-modal on `parent`, deleted when it
// closes. A closed dialog never changes the library, whatever it was doing.
ImportView *showImportDialog(QWidget *parent, SnippetStore &store, Importers importers = defaultImporters());
ExportView *showExportDialog(QWidget *parent, SnippetStore &store, ExportService::ImageReader readImage);
