#include "platform/KeyboardLayout.h"
#include "platform/linux/XkbKeyboardLayout.h"

#include <QApplication>
#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Verbatix"));
    QCoreApplication::setApplicationName(QStringLiteral("Verbatix"));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.corvenhale.Verbatix"));
    // The tray menu keeps the application alive without a window.
    QApplication::setQuitOnLastWindowClosed(false);
    // Without an X11 display there is no layout; shortcut texts then show the
    // stored key names.
    KeyboardLayout::setCurrent(XkbKeyboardLayout::fromServer());
    return application.exec();
}
