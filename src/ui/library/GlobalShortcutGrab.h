#pragma once

#include <QObject>
#include <QString>

#include <optional>

// Whether the desktop let the program have the Quick Search shortcut. The
// shell's HotkeyMonitor is the real one; the recorder only shows the refusal,
// so that the views never depend on the shell.
class GlobalShortcutGrab : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Why the desktop refused the shortcut ("Super+Shift+T is used by
    // another program."); none while it is held or not asked for.
    virtual std::optional<QString> grabRefusal() const = 0;

signals:
    void grabRefusalChanged();
    // While a shortcut recorder records, a key combination pressed went to
    // another program that holds it, so the recorder never saw it;
    // `refusal` says so ("Super+Shift+T is used by another program.").
    void combinationTakenElsewhere(const QString &refusal);
};
