#include "ui/panels/MenuBarPanelPlaceholder.h"

MenuBarPanelPlaceholder::MenuBarPanelPlaceholder(QWidget *parent)
    : QWidget(parent, Qt::Popup)
{
    setObjectName(QStringLiteral("menu-bar-panel"));
    setWindowTitle(QStringLiteral("Verbatix"));
    setFixedSize(280, 400);
}
