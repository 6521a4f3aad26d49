#include "ui/library/FileChooser.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>

namespace {

// A Return typed while the file name's completions are shown both completes
// and accepts, and Qt closes that popup only once the dialog is deleted,
// later. Until then the program is in popup mode, and the window the dialog
// leaves is not activated when the window manager gives it the focus: its
// keyboard focus is lost. Under an assistive technology, whose listeners
// make Qt hand typed keys on through the accessibility bus, the deletion
// always comes after the window manager's focus change.
class Chooser final : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;

    void done(int result) override
    {
        for (QCompleter *completer : findChildren<QCompleter *>())
            completer->popup()->hide();
        QFileDialog::done(result);
    }
};

} // namespace

namespace FileChooser {

QFileDialog *make(QWidget *parent, const QString &name)
{
    auto *dialog = new Chooser(parent);
    dialog->setObjectName(name);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setViewMode(QFileDialog::Detail);
    // Qt's own widget names; its fixed column widths cut sizes and dates.
    if (auto *files = dialog->findChild<QTreeView *>(QStringLiteral("treeView"))) {
        QHeaderView *header = files->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    return dialog;
}

} // namespace FileChooser
