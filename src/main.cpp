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
    return application.exec();
}
