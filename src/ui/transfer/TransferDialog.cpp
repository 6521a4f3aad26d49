#include "ui/transfer/TransferDialog.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QMessageBox>

TransferDialog::TransferDialog(const QString &title, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(title);
}

QMessageBox *TransferDialog::openAlert(
    const QString &title, const QString &message, const QString &objectName, std::function<void()> closed)
{
    auto *alert = new QMessageBox(QMessageBox::NoIcon, title, message, QMessageBox::Ok, this);
    alert->setObjectName(objectName);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setTextFormat(Qt::PlainText);
    connect(alert, &QMessageBox::finished, this, [closed = std::move(closed)] { closed(); });
    alert->open();
    return alert;
}

void TransferDialog::keyPressEvent(QKeyEvent *event)
{
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!isReturn || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QDialog::keyPressEvent(event);
        return;
    }
    // QDialog would press its default button from anywhere; here Return
    // presses the focused button and nothing else.
    if (auto *focused = qobject_cast<QAbstractButton *>(focusWidget()); focused && focused->isEnabled())
        focused->click();
    event->accept();
}
