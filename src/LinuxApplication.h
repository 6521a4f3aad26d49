#pragma once

#include "platform/linux/HeldBackKeyFlush.h"

#include <QApplication>

// The QApplication of our programs on an X11 desktop. Typed keys reach the
// control they were typed into, in order, also while Qt's AT-SPI bridge
// holds them back for the desktop's assistive tools (see HeldBackKeyFlush).
class LinuxApplication final : public QApplication
{
    Q_OBJECT

public:
    LinuxApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

private:
    HeldBackKeyFlush m_heldBackKeys;
};
