#pragma once

#include <QDialog>

#include <functional>

class QMessageBox;

// The frame both transfer dialogs share: the title stays in the window's
// title bar and closing is the footer's Cancel (or Escape, or the title
// bar), so nothing inside repeats them; window-modal alerts with one "OK";
// and keys that press only the button the user has focused, so Return never
// imports or replaces anything by itself.
class TransferDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TransferDialog(const QString &title, QWidget *parent = nullptr);

protected:
    // Opens a window-modal alert over the dialog; `closed` runs once it is
    // dismissed, before it is deleted.
    QMessageBox *openAlert(
        const QString &title, const QString &message, const QString &objectName, std::function<void()> closed);
    // Whether a window opened earlier (an alert, a file dialog) is still up;
    // a closed one lingers until its deferred deletion.
    static bool isUp(const QWidget *window) { return window && window->isVisible(); }

    void keyPressEvent(QKeyEvent *event) override;
};
