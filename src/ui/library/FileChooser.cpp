#include "ui/library/FileChooser.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>

namespace FileChooser {

QFileDialog *make(QWidget *parent, const QString &name)
{
    auto *dialog = new QFileDialog(parent);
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
