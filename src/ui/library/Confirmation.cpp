#include "ui/library/Confirmation.h"

#include <QMessageBox>
#include <QPushButton>

QMessageBox *askToConfirm(QWidget *parent, const QString &title, const QString &message,
    const QString &destructiveTitle, std::function<void()> onConfirm, std::function<void()> onClose)
{
    auto *box = new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::NoButton, parent);
    box->setInformativeText(message);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *destructive = box->addButton(destructiveTitle, QMessageBox::DestructiveRole);
    destructive->setObjectName(QStringLiteral("confirm-destructive-button"));
    box->addButton(QMessageBox::Cancel);
    box->setDefaultButton(QMessageBox::Cancel);
    QObject::connect(box, &QMessageBox::finished, box,
        [box, destructive, onConfirm = std::move(onConfirm), onClose = std::move(onClose)] {
            const bool confirmed = box->clickedButton() == destructive;
            if (onClose)
                onClose();
            if (confirmed)
                onConfirm();
        });
    box->open();
    return box;
}
