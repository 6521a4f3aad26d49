#include "ui/panels/PreferencesPlaceholder.h"

PreferencesPlaceholder::PreferencesPlaceholder(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("preferences"));
    setWindowTitle(QStringLiteral("Preferences"));
    setFixedSize(500, 380);
}
