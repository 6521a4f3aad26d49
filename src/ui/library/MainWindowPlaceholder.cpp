#include "ui/library/MainWindowPlaceholder.h"

MainWindowPlaceholder::MainWindowPlaceholder(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("Verbatix"));
    setMinimumSize(800, 500);
    resize(900, 600);
    setCentralWidget(new QWidget(this));
}
