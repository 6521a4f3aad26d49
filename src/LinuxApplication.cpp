#include "LinuxApplication.h"

LinuxApplication::LinuxApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{ }

bool LinuxApplication::notify(QObject *receiver, QEvent *event)
{
    if (!m_heldBackKeys.beforeDelivery(receiver, event))
        return true;
    const bool result = QApplication::notify(receiver, event);
    m_heldBackKeys.afterDelivery(receiver, event);
    return result;
}
