#include "app/WindowActivation.h"

#include <QWidget>

void bringWindowForward(QWidget &window)
{
    if (window.isMinimized())
        window.showNormal();
    else
        window.show();
    window.raise();
    window.activateWindow();
}
