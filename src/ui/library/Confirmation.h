#pragma once

#include <QString>

#include <functional>

class QMessageBox;
class QWidget;

// A window-modal question with one destructive button and "Cancel" (Escape).
// `onConfirm` runs only for the destructive button; `onClose` runs however
// the dialog ends. The dialog deletes itself once closed.
QMessageBox *askToConfirm(QWidget *parent, const QString &title, const QString &message,
    const QString &destructiveTitle, std::function<void()> onConfirm, std::function<void()> onClose = {});
