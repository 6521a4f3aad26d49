#include "LinuxApplication.h"

LinuxApplication::LinuxApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{ }

bool LinuxApplication::notify(QObject *receiver, QEvent *event)
{
    if (!m_heldKeys.beforeDelivery(receiver, event))
        return true;
    const bool result = QApplication::notify(receiver, event);
    m_heldKeys.afterDelivery(receiver, event);
    return result;
}
